/*
 * Parses a job's answer text as "done" followed by exactly count decimal numbers, each after one
 * space. Every number is range-checked to 64 bits as it is read, and anything after the last
 * number fails the parse.
 */
#include "AnswerNumbers.h"

namespace ravel {

namespace {

constexpr char kDone[] = "done";

bool isDigit(char character)
{
    return character >= '0' && character <= '9';
}

// The number at *at, which goes past it; false unless it fits 64 bits.
bool takeNumber(const std::string& text, size_t* at, int64_t* number)
{
    const bool negative = *at < text.size() && text[*at] == '-';
    if (negative)
        ++*at;
    if (*at >= text.size() || !isDigit(text[*at]))
        return false;
    // Gathered below zero, where the least number fits.
    int64_t value = 0;
    for (; *at < text.size() && isDigit(text[*at]); ++*at) {
        const int digit = text[*at] - '0';
        // Digits are gathered as a negative value, so INT64_MIN itself fits. The check is value *
        // 10 - digit >= INT64_MIN, rearranged so it cannot overflow. Thus "-9223372036854775808"
        // is read, while "9223372036854775808" reaches INT64_MIN and is refused below.
        if (value < (INT64_MIN + digit) / 10)
            return false;
        value = value * 10 - digit;
    }
    if (!negative && value == INT64_MIN)
        return false;
    *number = negative ? value : -value;
    return true;
}

} // namespace

bool readAnswerNumbers(const std::string& answer, size_t count, int64_t* numbers)
{
    // Starts just past "done", whose length is sizeof minus its terminator.
    size_t at = sizeof(kDone) - 1;
    if (answer.compare(0, at, kDone) != 0)
        return false;
    for (size_t taken = 0; taken < count; ++taken) {
        if (at >= answer.size() || answer[at] != ' ')
            return false;
        ++at;
        if (!takeNumber(answer, &at, &numbers[taken]))
            return false;
    }
    // Text after the last number, or a missing number, fails the parse.
    return at == answer.size();
}

} // namespace ravel
