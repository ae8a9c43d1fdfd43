// What a caller relies on in every temp.txt: exactly one of the three
// contents, CR LF line ends, only finite numbers in their two formats, and a
// status that goes with the content.
#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace result_shape {

inline bool digits(std::string_view& s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    s.remove_prefix(n);
    return true;
}

inline bool literal(std::string_view& s, std::string_view text)
{
    if (s.substr(0, text.size()) != text)
        return false;
    s.remove_prefix(text.size());
    return true;
}

// -d.dddddde+ddd
inline bool e_number(std::string_view& s)
{
    literal(s, "-");
    return digits(s, 1) && literal(s, ".") && digits(s, 6) && literal(s, "e")
        && (literal(s, "+") || literal(s, "-")) && digits(s, 3);
}

// -ddd.ddd
inline bool f_number(std::string_view& s)
{
    literal(s, "-");
    if (!digits(s, 1))
        return false;
    while (digits(s, 1)) {
    }
    return literal(s, ".") && digits(s, 3);
}

inline bool four_e(std::string_view& s)
{
    return e_number(s) && literal(s, " ") && e_number(s) && literal(s, " ") && e_number(s)
        && literal(s, " ") && e_number(s);
}

}  // namespace result_shape

// Empty when status and temp.txt fit together; otherwise what is wrong.
inline std::string result_fault(int status, const std::string& temp,
                                const std::string& parameter_message,
                                const std::string& no_answer_message)
{
    using namespace result_shape;
    if (temp == parameter_message || temp == no_answer_message)
        return status == 1 ? "" : "a message with status " + std::to_string(status);
    std::string_view s = temp;
    if (!four_e(s) || !literal(s, "\r\n"))
        return "no segment record";
    bool tagged = literal(s, "ch ");
    if (!four_e(s) || !literal(s, " \"") || !f_number(s) || !literal(s, "\r\n") || !s.empty())
        return "no station record";
    if (tagged)
        return status == 0 ? "" : "an answer with status " + std::to_string(status);
    return status == 1 ? "" : "a start-point answer with status " + std::to_string(status);
}
