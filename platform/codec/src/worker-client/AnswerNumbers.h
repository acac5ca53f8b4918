#pragma once

// A job's answer line "done N N ...", its numbers read in their full width:
// a number past 64 bits, a sign or character out of place, a count other than
// asked, and the answer is refused rather than read as some nearby number.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ravel {

// True when answer is "done" and count decimal numbers, each after one space.
bool readAnswerNumbers(const std::string& answer, size_t count, int64_t* numbers);

} // namespace ravel
