// Decrypts a large encrypted WhatsApp backup through the devdata_ calls, as
// the program does before every restore and export, and prints MB/s and peak
// memory beside the floor: reading and decrypting the same stored files one
// by one with OpenSSL and writing them out, in the same run.
//
//   bench_backupdecrypt [folder password]
//
// Without a folder a backup of 200,000 messages with 20,000 media files is
// made in a temporary folder first, by a child process, so that the figures
// are those of decrypting alone.

#include "BenchBackup.h"
#include "FolderRemoval.h"
#include "ProcessStatus.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const kPassword = "bench password";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Polls a devdata_ progress until it ends; true when it reached 10000.
template <typename Read>
bool waitFor(Read read)
{
    int progress = 0;
    while (read(&progress), progress != 10000 && progress != -1)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return progress == 10000;
}

// The stored files of a backup: <two hex digits>/<file id>.
std::vector<fs::path> storedFiles(const std::string& folder, std::uint64_t& bytes)
{
    std::vector<fs::path> files;
    bytes = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_directory() || entry.path().filename().string().size() != 2)
            continue;
        for (const auto& file : fs::directory_iterator(entry.path())) {
            files.push_back(file.path());
            bytes += file.file_size();
        }
    }
    return files;
}

// The floor: each stored file read, decrypted with AES-256-CBC and written out
// in turn, with one buffer for all. The key is not the file's own: the work is
// the same, and the padding check is left out.
double opensslFileByFile(const std::vector<fs::path>& files, const std::string& destination)
{
    fs::create_directories(destination);
    const unsigned char key[32] = {1};
    const unsigned char iv[16] = {0};
    std::vector<unsigned char> in(1 << 20);
    std::vector<unsigned char> out((1 << 20) + 32);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    const auto start = Clock::now();
    for (const fs::path& path : files) {
        std::FILE* source = std::fopen(path.c_str(), "rb");
        std::FILE* target = std::fopen((destination + "/" + path.filename().string()).c_str(), "wb");
        EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(context, 0);
        std::size_t got = 0;
        while ((got = std::fread(in.data(), 1, in.size(), source)) > 0) {
            int length = 0;
            EVP_DecryptUpdate(context, out.data(), &length, in.data(), int(got));
            std::fwrite(out.data(), 1, std::size_t(length), target);
        }
        std::fclose(source);
        std::fclose(target);
    }
    const double seconds = secondsSince(start);
    EVP_CIPHER_CTX_free(context);
    return seconds;
}

int run(const std::string& folder, const std::string& password, const std::string& scratch)
{
    std::uint64_t bytes = 0;
    const std::vector<fs::path> files = storedFiles(folder, bytes);
    const double megabytes = double(bytes) / (1 << 20);
    std::printf("backup: %zu stored files, %.1f MB of ciphertext\n", files.size(), megabytes);

    devdata_decryptor_t* decryptor = devdata_decryptor_new();
    auto start = Clock::now();
    bool correct = false;
    const bool checked = devdata_decryptor_set_backup_dir_path(decryptor, folder.c_str())
        && devdata_decryptor_start_check_password(decryptor, password.c_str())
        && waitFor([decryptor](int* p) { devdata_decryptor_get_check_progress(decryptor, p); })
        && devdata_decryptor_get_is_correct(decryptor, &correct) && correct;
    const double checkSeconds = secondsSince(start);
    if (!checked) {
        std::fprintf(stderr, "the password check failed\n");
        return 1;
    }
    start = Clock::now();
    double cpuStart = ProcessStatus::cpuSeconds();
    const bool decrypted =
        devdata_decryptor_start_decrypt_files(decryptor, (scratch + "/decrypted").c_str(),
                                              DEVDATA_CATEGORY_WHATSAPP)
        && waitFor([decryptor](int* p) { devdata_decryptor_get_decrypt_progress(decryptor, p); });
    const double decryptSeconds = secondsSince(start);
    const double decryptCpu = ProcessStatus::cpuSeconds() - cpuStart;
    devdata_decryptor_release(decryptor);
    if (!decrypted) {
        std::fprintf(stderr, "the decryption failed\n");
        return 1;
    }
    const long peakKb = ProcessStatus::kilobytes("VmHWM:");
    cpuStart = ProcessStatus::cpuSeconds();
    const double floorSeconds = opensslFileByFile(files, scratch + "/openssl");
    const double floorCpu = ProcessStatus::cpuSeconds() - cpuStart;

    std::printf("password check: %.2f s\n", checkSeconds);
    std::printf("decryption: %.2f s, %.0f MB/s, %.0f files/s, CPU time %.2f s\n", decryptSeconds,
                megabytes / decryptSeconds, files.size() / decryptSeconds, decryptCpu);
    std::printf("OpenSSL file by file: %.2f s, %.0f MB/s, CPU time %.2f s (target: the decryption at half this "
                "or more)\n",
                floorSeconds, megabytes / floorSeconds, floorCpu);
    std::printf("peak memory: %.1f MB (target < 100 MB)\n", peakKb / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
        ravel::BackupEncryption encryption;
        encryption.password = kPassword;
        encryption.passwordRounds = 1000;  // the check is not what is measured
        return bench::makeBackup(DEVDATA_CATEGORY_WHATSAPP, argv[2], &encryption) ? 0 : 1;
    }
    const std::string scratch = bench::makeScratchFolder("bench-decrypt");
    if (scratch.empty())
        return 1;
    int result = 1;
    if (argc == 3) {
        result = run(argv[1], argv[2], scratch);
    } else {
        const std::string folder = scratch + "/backup";
        std::printf("making an encrypted backup of %d messages with %d media files...\n",
                    bench::kChats * bench::kMessagesPerChat, bench::kChats * bench::kMessagesPerChat / bench::kMediaEvery);
        std::fflush(stdout);
        if (bench::runChild(argv[0], {"--make", folder.c_str()}))
            result = run(folder, kPassword, scratch);
        else
            std::fprintf(stderr, "could not make the backup\n");
    }
    ravel::FolderRemoval::removeTree(scratch);
    return result;
}
