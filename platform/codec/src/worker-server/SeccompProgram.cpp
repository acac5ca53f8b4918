/*
 * Builds a seccomp filter with libseccomp, exports it as classic BPF into a memory file, and reads
 * it back as instructions the program owns. The caller can then patch placeholder constants with
 * fill before load installs the filter on the calling thread. Any failure along the way leaves the
 * program empty, and load refuses an empty program.
 */
#include "SeccompProgram.h"

#include <cerrno>
#include <iterator>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ravel {

namespace {

// Reads back what libseccomp exported to a memory file: whole instructions,
// no more than the kernel takes.
std::vector<sock_filter> readProgram(int from)
{
    // Refuses a size that is zero, is not a whole number of instructions, or exceeds BPF_MAXINSNS.
    // A short pread also gives an empty program.
    struct stat status{};
    if (fstat(from, &status) != 0 || status.st_size <= 0 || status.st_size % sizeof(sock_filter) != 0
        || status.st_size > static_cast<off_t>(BPF_MAXINSNS * sizeof(sock_filter)))
        return {};
    std::vector<sock_filter> instructions(static_cast<size_t>(status.st_size) / sizeof(sock_filter));
    const auto bytes = static_cast<ssize_t>(status.st_size);
    return pread(from, instructions.data(), static_cast<size_t>(bytes), 0) == bytes ? instructions
                                                                                     : std::vector<sock_filter>();
}

} // namespace

SeccompProgram SeccompProgram::of(uint32_t otherwiseAction, const SeccompRule* rules, size_t count)
{
    SeccompProgram program;
    scmp_filter_ctx filter = seccomp_init(otherwiseAction);
    if (!filter)
        return program;
    bool ok = true;
    // A rule with more conditions than its array holds stops the build, as does any rule
    // libseccomp rejects. In that case no memory file is made and the program stays empty.
    for (size_t at = 0; ok && at < count; ++at) {
        const SeccompRule& rule = rules[at];
        ok = rule.conditionCount <= std::size(rule.conditions)
             && seccomp_rule_add_array(filter, rule.action, rule.call, rule.conditionCount, rule.conditions) == 0;
    }
    const int exported = ok ? memfd_create("parlowe-seccomp", MFD_CLOEXEC) : -1;
    if (exported >= 0) {
        if (seccomp_export_bpf(filter, exported) == 0)
            program.m_instructions = readProgram(exported);
        close(exported);
    }
    seccomp_release(filter);
    return program;
}

int SeccompProgram::fill(uint32_t placeholder, uint32_t value)
{
    int filled = 0;
    for (sock_filter& instruction : m_instructions) {
        // Only constants compared by jump-if-equal instructions are replaced. For example, a
        // placeholder tested in two rules' conditions returns 2, which lets the caller check that
        // every occurrence was filled.
        if (instruction.code == (BPF_JMP | BPF_JEQ | BPF_K) && instruction.k == placeholder) {
            instruction.k = value;
            ++filled;
        }
    }
    return filled;
}

bool SeccompProgram::load() const
{
    if (m_instructions.empty())
        return false;
    // The count fits in an unsigned short because readProgram caps it at BPF_MAXINSNS.
    const sock_fprog program{static_cast<unsigned short>(m_instructions.size()),
                             const_cast<sock_filter*>(m_instructions.data())};
    // The kernel accepts this only if the thread has no_new_privs set or holds CAP_SYS_ADMIN.
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) == 0;
}

} // namespace ravel
