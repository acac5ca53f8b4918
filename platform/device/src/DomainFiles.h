#pragma once

#include <string>
#include <vector>

namespace ravel {

// The files of one backup domain as a device folder of the lab holds them:
// <device folder>/<domain>/<relative path>. Links are left out: a device's data never
// points outside it.
class DomainFiles
{
public:
    struct Item
    {
        std::string domain;
        std::string relativePath;
        std::string sourcePath;
        bool isFolder = false; // an empty folder; folders with files come with their files
    };

    static std::vector<Item> list(const std::string& deviceFolder, const std::string& domain);
};

} // namespace ravel
