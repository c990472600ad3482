/*
 * Turns layout texts into pixel counts. A text holding a space is split into term, operator and
 * term; each term is evaluated by a recursive call, and combine joins the two. A single term ends
 * in "%" or "px", and leadingInt reads its number. Far-side positions use the element's length,
 * and every sum or product passes through clamped so it saturates at the int limits.
 */
#include "ui/LayoutStrings.h"

#include "runtime/Log.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Vorlanex::Utils {

namespace {

// Lengths and positions are ints; sums and products of texts from the state
// file saturate rather than wrap.
int clamped(double value)
{
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    // NaN cannot be bounded by fmax and fmin, so it gets the -1 a failed text gives.
    if (std::isnan(value))
        return -1;
    return static_cast<int>(std::trunc(std::fmin(std::fmax(value, lowest), highest)));
}

bool endsWith(const std::string& text, const char* suffix, size_t length)
{
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// The operator of a compound text applied to its two evaluated terms; false
// for anything but "+" and "-".
bool combine(int a, const std::string& op, int b, int& result)
{
    // Added in double so terms near the limit saturate: 2147483647 + 1 gives 2147483647 instead of
    // wrapping.
    if (op == "+")
        result = clamped(static_cast<double>(a) + b);
    else if (op == "-")
        result = clamped(static_cast<double>(a) - b);
    else
        return false;
    return true;
}

} // namespace

bool leadingInt(const std::string& text, int& value)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
        return false;
    // The magnitude is checked after each digit, so it never exceeds ten times the limit plus nine
    // and cannot overflow 64 bits. The negative limit is one larger, so "-2147483648" is accepted
    // while "2147483648" fails.
    int64_t magnitude = 0;
    const int64_t limit = negative ? -static_cast<int64_t>(std::numeric_limits<int>::min())
                                   : std::numeric_limits<int>::max();
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}

void split(const std::string& text, const std::string& delimiter, std::vector<std::string>& out)
{
    if (delimiter.empty()) {
        out.push_back(text);
        return;
    }
    size_t start = 0;
    // Each search resumes after the delimiter just found, so "a  b" split on " " gives "a", "" and
    // "b".
    for (size_t found = text.find(delimiter); found != std::string::npos; found = text.find(delimiter, start)) {
        out.push_back(text.substr(start, found - start));
        start = found + delimiter.size();
    }
    out.push_back(text.substr(start));
}

int dimStr2pixels(const std::string& text, int parentLength)
{
    static const std::string kSource{"Utils::dimStr2pixels"};
    if (text.empty())
        return -1;

    if (text.find(' ') != std::string::npos) {
        std::vector<std::string> items;
        split(text, " ", items);
        logMessage(LogLevel::debug, "Utils", "complex dimension with {} items", items.size());
        // Only items 0 to 2 are read, so terms need single spaces: "30%  + 10px" puts an empty
        // piece where the operator belongs, and the result is -1.
        if (items.size() < 3)
            return -1;
        int a = dimStr2pixels(items[0], parentLength);
        int b = dimStr2pixels(items[2], parentLength);
        logMessage(LogLevel::debug, "Utils", "Operators: {} {} {}", a, items[1], b);
        int result = -1;
        if (!combine(a, items[1], b, result))
            result = -1;
        logMessage(LogLevel::debug, "Utils", "result: {}", result);
        return result;
    }

    int n = 0;
    if (text.back() == '%') {
        // Example: "30%" against a parent of 800 gives 800 * 0.3 = 240.
        if (leadingInt(text.substr(0, text.size() - 1), n))
            return clamped(parentLength * (n * 0.01));
    } else if (endsWith(text, "px", 2)) {
        if (leadingInt(text.substr(0, text.size() - 2), n))
            return n;
    }
    logMessage(LogLevel::error, kSource, "{} is not supported", text);
    return -1;
}

int posStr2pixels(const std::string& text, int parentLength, int elementLength)
{
    static const std::string kSource{"Utils::posStr2pixels"};
    if (text.empty())
        return -1;

    if (text.find(' ') != std::string::npos) {
        std::vector<std::string> items;
        split(text, " ", items);
        if (items.size() < 3)
            return -1;
        int a = posStr2pixels(items[0], parentLength, elementLength);
        int b = posStr2pixels(items[2], parentLength, elementLength);
        int result = -1;
        return combine(a, items[1], b, result) ? result : -1;
    }

    int n = 0;
    if (text.back() == '%') {
        std::string number = text.substr(0, text.size() - 1);
        if (leadingInt(number, n)) {
            double x = n * 0.01;
            // The far side is judged by the first character, not the sign of n, so "-0%" still
            // counts: parent 800 and element 200 give 800 - 200 = 600, flush with the far edge,
            // and "-10%" gives 800 * 0.9 - 200 = 520. A blank before the sign makes the term
            // near-side.
            if (number.front() == '-')
                return clamped(parentLength * (x + 1) - elementLength);
            return clamped(parentLength * x);
        }
    } else if (endsWith(text, "px", 2)) {
        std::string number = text.substr(0, text.size() - 2);
        if (leadingInt(number, n)) {
            // Example: "-10px" with parent 800 and element 200 gives -10 + 800 - 200 = 590.
            if (number.front() == '-')
                return clamped(static_cast<double>(n) + parentLength - elementLength);
            return n;
        }
    }
    logMessage(LogLevel::error, kSource, "{} is not supported", text);
    return -1;
}

} // namespace Vorlanex::Utils
