// The rows of the CSV a run writes, for the end-to-end suites: comma-split
// fields, the header left out.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace csv_rows {

inline std::vector<std::string> split(const std::string& row)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t c; (c = row.find(',', start)) != std::string::npos; start = c + 1)
        out.push_back(row.substr(start, c - start));
    out.push_back(row.substr(start));
    return out;
}

// The rows of a CSV without its header.
inline std::vector<std::vector<std::string>> rows_of(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t pos = csv.find('\n') + 1;
    while (pos < csv.size()) {
        const std::size_t end = csv.find('\n', pos);
        rows.push_back(split(csv.substr(pos, end - pos)));
        pos = end + 1;
    }
    return rows;
}

inline double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

}  // namespace csv_rows
