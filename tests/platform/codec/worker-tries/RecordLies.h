#pragma once

// What the test worker's prober jobs answer over a file that starts
// "parlowe-lie:NAME": the facts of a probe, the records of a packet walk
// (asked of the kept probe or in a job of its own) or of a sound read, one
// number in them a lie, written as the shipped jobs write theirs, so that
// tests see the program refuse each. "facts-none", "packets-none" and
// "sound-none" tell the truth.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The answer of job ("probe:...", "packets:...", "audio:...") telling lie;
// empty for another job.
std::string answerRecordLie(const std::string& job, const std::string& lie);

// A kept prober's job: sends facts, then answers each of the program's asks
// with answer(ask) until the program lets go; "refused" when the facts could
// not be sent.
std::string keptProberAnswering(const std::vector<uint8_t>& facts,
                                const std::function<std::string(const std::string& ask)>& answer);
