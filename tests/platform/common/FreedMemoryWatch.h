#pragma once

// Looks into every block given back through operator delete while it watches,
// for bytes that must never be left behind in freed memory (a password). A
// test program that links this file gets operator new and delete of its own.

#include <QByteArray>

class FreedMemoryWatch
{
public:
    explicit FreedMemoryWatch(const QByteArray& secret);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Whether a block freed so far held the secret.
    bool sawSecret() const;
};
