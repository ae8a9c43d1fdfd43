#include "files/subjects.h"

#include "files/number.h"

namespace foot {

namespace {

// Fields beyond these are counted, not kept: no layout uses more.
constexpr int kept_fields = 16;

struct Field {
    std::string_view text;  // unquoted bytes, or the quoted bytes with "" still doubled
    bool doubled = false;   // a "" inside
};

std::size_t skip_space(std::string_view s, std::size_t i)
{
    while (i < s.size() && is_space(static_cast<unsigned char>(s[i])))
        ++i;
    return i;
}

// Hands each field of a line that is not blank to visit, in order; false
// on a broken quote (none closing on the line, or text after the closing one).
template <class Visit>
bool each_field(std::string_view s, Visit visit)
{
    std::size_t i = skip_space(s, 0);
    for (;;) {
        Field field;
        if (i < s.size() && s[i] == '"') {
            const std::size_t start = ++i;
            for (;;) {
                if (i == s.size())
                    return false;
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        field.doubled = true;
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            field.text = s.substr(start, i - start);
            ++i;
            if (i < s.size() && s[i] != ',' && !is_space(static_cast<unsigned char>(s[i])))
                return false;
        } else {
            const std::size_t start = i;
            while (i < s.size() && s[i] != ',' && !is_space(static_cast<unsigned char>(s[i])))
                ++i;
            field.text = s.substr(start, i - start);
        }
        visit(field);
        i = skip_space(s, i);
        if (i == s.size())
            return true;
        if (s[i] == ',') {
            i = skip_space(s, i + 1);
            if (i == s.size()) {
                visit(Field{});  // a comma at the end leaves an empty field
                return true;
            }
        }
    }
}

struct Fields {
    Field f[kept_fields];
    int count = 0;
    bool bad = false;
};

Fields split(std::string_view s)
{
    Fields out;
    out.bad = !each_field(s, [&out](const Field& field) {
        if (out.count < kept_fields)
            out.f[out.count] = field;
        ++out.count;
    });
    return out;
}

std::string_view unquoted(const Field& field, std::string& scratch)
{
    if (!field.doubled)
        return field.text;
    scratch.clear();
    for (std::size_t i = 0; i < field.text.size(); ++i) {
        scratch.push_back(field.text[i]);
        if (field.text[i] == '"')
            ++i;  // "" stands for one quote
    }
    return scratch;
}

}  // namespace

std::string parse_columns(std::string_view list, Layout& layout)
{
    Layout l;
    l.by_count = false;
    l.name = l.y = l.x = -1;
    int index = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string_view word =
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (word.empty())
            return "an empty column name in --columns " + std::string(list);
        int* role = word == "name" ? &l.name : word == "y" ? &l.y : word == "x" ? &l.x : nullptr;
        if (role != nullptr) {
            if (*role >= 0)
                return "column " + std::string(word) + " named twice in --columns";
            *role = index;
        }
        ++index;
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    if (l.y < 0 || l.x < 0)
        return "--columns needs both y and x";
    if (l.y >= kept_fields || l.x >= kept_fields || l.name >= kept_fields)
        return "--columns: name, y and x must stand among the first 16 columns";
    layout = l;
    return {};
}

bool is_skipped(std::string_view line)
{
    if (!line.empty() && line[0] == '#')
        return true;
    return skip_space(line, 0) == line.size();
}

bool is_header(std::string_view line)
{
    bool number = false;
    std::string scratch;
    const bool whole = each_field(line, [&number, &scratch](const Field& field) {
        number = number || read_whole_number(unquoted(field, scratch)).has_value();
    });
    return whole && !number;
}

SubjectLine read_subject_line(std::string_view line, const Layout& layout, std::string& scratch)
{
    const SubjectLine bad{LineKind::bad, {}, 0, 0};
    if (is_skipped(line))
        return SubjectLine{LineKind::skip, {}, 0, 0};
    const Fields fields = split(line);
    if (fields.bad)
        return bad;
    int name = layout.name, y = layout.y, x = layout.x;
    if (layout.by_count) {
        if (fields.count < 2)
            return bad;
        name = fields.count == 2 ? -1 : 0;
        y = fields.count == 2 ? 0 : 1;
        x = y + 1;
    }
    const int needed = (name > y ? name : y) > x ? (name > y ? name : y) : x;
    if (fields.count <= needed || needed >= kept_fields)
        return bad;
    if (fields.f[y].text.empty() || fields.f[x].text.empty() || (name >= 0 && fields.f[name].text.empty()))
        return bad;
    // Numbers never hold a quote, so a doubled one makes them bad anyway.
    const std::optional<double> vy = read_whole_number(fields.f[y].text);
    const std::optional<double> vx = read_whole_number(fields.f[x].text);
    if (!vy || !vx || fields.f[y].doubled || fields.f[x].doubled)
        return bad;
    const std::string_view name_text = name >= 0 ? unquoted(fields.f[name], scratch) : std::string_view{};
    return SubjectLine{LineKind::point, name_text, *vy, *vx};
}

}  // namespace foot
