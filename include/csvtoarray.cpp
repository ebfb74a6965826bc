#include "include/csvtoarray.h"

#include <algorithm>

std::vector<std::vector<std::string>> CSVBackWards(std::string_view text, std::size_t maxRecords) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;  // collected back to front, turned round when the field ends
    bool quoted = false;

    auto endField = [&] {
        std::reverse(field.begin(), field.end());
        record.push_back(std::move(field));
        field.clear();
    };

    for (std::size_t i = text.size(); i > 0 && records.size() < maxRecords;) {
        const char c = text[--i];
        if (quoted) {
            if (c == '"') quoted = false;
            field.push_back(c);
            continue;
        }
        switch (c) {
            case '"':
                quoted = true;  // a closing quote, seen first from the end: dropped
                break;
            case ',':
                endField();
                break;
            case '\n':
                endField();
                records.push_back(std::move(record));
                record.clear();
                break;
            default:
                field.push_back(c);
        }
    }
    // Whatever stands before the last line feed read is an incomplete record: dropped.
    return records;
}
