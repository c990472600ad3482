#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vorlanex::INI {

// Reads and writes INI text: "[section]" lines ("[[sub]]" nests a section in
// the one before), "key = value" lines, '#' and ';' comments. Keys and
// sections keep the order they were read in.
class Parser {
public:
    struct Level {
        std::vector<std::pair<std::string, std::string>> values;
        std::vector<std::pair<std::string, std::unique_ptr<Level>>> sections;

        // The value of a key, or null.
        const std::string* value(const std::string& key) const;
        // The section of a name, or null.
        const Level* section(const std::string& name) const;
        Level& addSection(const std::string& name);
        void setValue(const std::string& key, const std::string& value);
    };

    // Replaces the content with the parsed text. On false, error explains the
    // fault with its line number and the content is empty.
    bool parse(std::istream& in, std::string& error);
    bool parse(const std::string& text, std::string& error);

    // Writes the content back: an empty line before each section, key=value lines.
    void dump(std::ostream& out) const;

    // The text of a key in a section, or an empty text when either is missing.
    std::string get(const std::string& section, const std::string& key) const;

    Level top;
};

} // namespace Vorlanex::INI
