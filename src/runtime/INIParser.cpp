/*
 * Turns INI text into a tree of Levels and writes it back. Each Level holds its key/value pairs
 * and its named child Levels in vectors, so reading order is kept and lookups are linear scans.
 * parse walks the lines and keeps a stack of open sections: a line's bracket count picks the
 * parent at that depth. Any fault empties the tree, so a failed parse never leaves half a tree.
 * dump writes the same tree out again.
 */
#include "runtime/INIParser.h"

#include <fmt/format.h>

#include <istream>
#include <ostream>
#include <sstream>

namespace Vorlanex::INI {

namespace {

std::string trim(const std::string& text)
{
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Values come before subsections, so reading the output back puts each key in the right section.
// Depth 1 writes "[name]" and depth 2 writes "[[name]]".
void dumpLevel(std::ostream& out, const Parser::Level& level, int depth)
{
    for (const auto& [key, value] : level.values)
        out << key << '=' << value << '\n';
    for (const auto& [name, section] : level.sections) {
        out << '\n' << std::string(static_cast<size_t>(depth), '[') << name << std::string(static_cast<size_t>(depth), ']')
            << '\n';
        dumpLevel(out, *section, depth + 1);
    }
}

} // namespace

const std::string* Parser::Level::value(const std::string& key) const
{
    for (const auto& entry : values) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

const Parser::Level* Parser::Level::section(const std::string& name) const
{
    for (const auto& entry : sections) {
        if (entry.first == name)
            return entry.second.get();
    }
    return nullptr;
}

Parser::Level& Parser::Level::addSection(const std::string& name)
{
    sections.emplace_back(name, std::make_unique<Level>());
    return *sections.back().second;
}

// Replaces the first matching key in place, so its position is kept; a new key is appended.
void Parser::Level::setValue(const std::string& key, const std::string& text)
{
    for (auto& entry : values) {
        if (entry.first == key) {
            entry.second = text;
            return;
        }
    }
    values.emplace_back(key, text);
}

bool Parser::parse(std::istream& in, std::string& error)
{
    top = Level{};
    // The open sections from the top down; depth d is path[d].
    std::vector<Level*> path{&top};
    std::string line;
    size_t number = 0;
    // Resets the tree as well, so the caller never sees a partial result.
    auto fail = [&](const std::string& why) {
        error = fmt::format("line {}: {}", number, why);
        top = Level{};
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // A UTF-8 byte-order mark is stripped only on the first line.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line.front() == '[') {
            // For "[[sub]]", depth and closing are both 2 and the size 7 is over 4, so it passes.
            // "[]" and "[[]]" fail because no name is left between the brackets.
            size_t depth = 0;
            while (depth < line.size() && line[depth] == '[')
                ++depth;
            size_t closing = 0;
            while (closing < line.size() && line[line.size() - 1 - closing] == ']')
                ++closing;
            if (closing != depth || line.size() <= 2 * depth)
                return fail(fmt::format("malformed section line '{}'", line));
            std::string name = trim(line.substr(depth, line.size() - 2 * depth));
            // The stack holds top plus one entry per open level. With only top open (size 1),
            // "[[x]]" has depth 2 and fails.
            if (depth > path.size())
                return fail(fmt::format("section '{}' has no enclosing section", name));
            Level* parent = path[depth - 1];
            if (parent->section(name) != nullptr)
                return fail(fmt::format("section '{}' given twice", name));
            // Drops deeper open sections, so the new section becomes the innermost one at its
            // depth.
            path.resize(depth);
            path.push_back(&parent->addSection(name));
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail(fmt::format("no '=' in '{}'", line));
        // A line "=x" gives the empty key.
        std::string key = trim(line.substr(0, equals));
        std::string value = trim(line.substr(equals + 1));
        Level* current = path.back();
        if (current->value(key) != nullptr)
            return fail(fmt::format("key '{}' given twice", key));
        // The duplicate check above makes a plain append enough here.
        current->values.emplace_back(key, value);
    }
    // A stream that fails to read (a directory opens like a file) ends like
    // an empty text: that must not pass for one.
    if (in.bad())
        return fail("the text cannot be read");
    return true;
}

bool Parser::parse(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    return parse(in, error);
}

void Parser::dump(std::ostream& out) const
{
    dumpLevel(out, top, 1);
}

std::string Parser::get(const std::string& sectionName, const std::string& key) const
{
    // Only sections directly under top are searched, never nested ones.
    const Level* level = top.section(sectionName);
    if (level == nullptr)
        return {};
    const std::string* text = level->value(key);
    return text != nullptr ? *text : std::string{};
}

} // namespace Vorlanex::INI
