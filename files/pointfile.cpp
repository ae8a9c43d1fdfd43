#include "files/pointfile.h"

#include "files/number.h"

#include <cerrno>
#include <cstring>

namespace foot {

namespace {

constexpr char ctrl_z = 0x1A;
constexpr std::size_t piece_max = 255;

// The next token of line from pos on; empty when none is left.
std::string_view next_token(std::string_view line, std::size_t& pos)
{
    while (pos < line.size() && is_space(static_cast<unsigned char>(line[pos])))
        ++pos;
    std::size_t start = pos;
    while (pos < line.size() && !is_space(static_cast<unsigned char>(line[pos])))
        ++pos;
    return line.substr(start, pos - start);
}

void set_point(double& x, double& y, bool& have, std::string_view cdata1,
               std::string_view cdata2, std::string* written = nullptr)
{
    have = !cdata1.empty() && !cdata2.empty();
    if (written != nullptr) {
        written[0].assign(have ? cdata1 : std::string_view{});
        written[1].assign(have ? cdata2 : std::string_view{});
    }
    // A short line sets nothing: no value is ever taken from another line.
    y = have ? read_number(cdata1) : 0;
    x = have ? read_number(cdata2) : 0;
}

}  // namespace

void scan_line(std::string_view line, PointFile& p)
{
    std::size_t pos = 0;
    std::string_view ctype = next_token(line, pos);
    std::string_view cdata1 = next_token(line, pos);
    std::string_view cdata2 = next_token(line, pos);
    if (ctype == "hp1")
        set_point(p.bpx, p.bpy, p.have_hp1, cdata1, cdata2, p.hp1_text);
    else if (ctype == "hp2")
        set_point(p.hpx, p.hpy, p.have_hp2, cdata1, cdata2, p.hp2_text);
    else if (ctype == "hp3")
        set_point(p.sx, p.sy, p.have_hp3, cdata1, cdata2);
}

void PointReader::end_piece()
{
    std::string_view piece(buff, length_);
    std::size_t nul = piece.find('\0');
    scan_line(piece.substr(0, nul), points_);
    length_ = 0;
}

void PointReader::put(char c)
{
    buff[length_++] = c;
    if (c == '\n' || length_ == piece_max)
        end_piece();
}

void PointReader::feed(std::string_view bytes)
{
    feed_decoded(marks_.decode(bytes, decoded_));
}

void PointReader::feed_decoded(std::string_view bytes)
{
    for (char c : bytes) {
        if (ended_)
            return;
        if (c == ctrl_z) {
            flush();
            ended_ = true;
            return;
        }
        if (cr_pending_) {
            cr_pending_ = false;
            if (c != '\n')
                put('\r');
        }
        if (c == '\r')
            cr_pending_ = true;
        else
            put(c);
    }
}

void PointReader::finish()
{
    if (ended_)
        return;
    feed_decoded(marks_.finish(decoded_));
    flush();
}

void PointReader::flush()
{
    if (ended_)
        return;
    if (cr_pending_) {
        cr_pending_ = false;
        put('\r');
    }
    if (length_ > 0)
        end_piece();
}

std::string partly_read_values(const PointFile& p)
{
    std::string out;
    const auto check = [&out](const char* keyword, const char* axis, const std::string& text, double value) {
        if (text.empty() || read_whole_number(text).has_value())
            return;
        char number[number_text_max];
        const std::size_t n = write_shortest(value, number);
        out += std::string(keyword) + " " + axis + " " + text + " is read as " + std::string(number, n) + "\n";
    };
    check("hp1", "y", p.hp1_text[0], p.bpy);
    check("hp1", "x", p.hp1_text[1], p.bpx);
    check("hp2", "y", p.hp2_text[0], p.hpy);
    check("hp2", "x", p.hp2_text[1], p.hpx);
    return out;
}

PointFile read_points(std::string_view bytes)
{
    PointReader reader;
    reader.feed(bytes);
    reader.finish();
    return reader.points();
}

bool read_point_file(std::FILE* fp1, PointFile& points)
{
    PointReader reader;
    char block[1 << 14];
    std::size_t n;
    while (!reader.ended() && (n = std::fread(block, 1, sizeof block, fp1)) > 0)
        reader.feed(std::string_view(block, n));
    if (std::ferror(fp1))
        return false;
    reader.finish();
    points = reader.points();
    return true;
}

bool read_point_file(const FileName& name, PointFile& points, int* error)
{
    if (name.narrow == nullptr) {
        if (error != nullptr)
            *error = ENOENT;
        return false;
    }
    errno = 0;
    std::FILE* fp1 = open_file(name, Access::read);
    if (fp1 == nullptr) {
        if (error != nullptr)
            *error = errno;
        return false;
    }
    const bool ok = read_point_file(fp1, points);
    if (!ok && error != nullptr)
        *error = errno;
    std::fclose(fp1);
    return ok;
}

}  // namespace foot
