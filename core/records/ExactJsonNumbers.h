#pragma once

#include <QByteArray>

#include <vector>

// Qt's JSON reader stores every number whose double value is integral and fits in
// qint64 as an integer, so "-9223372036854775809" or "22.0000000000000001" would
// read as exact integers. This rewrites each well-formed number literal outside
// strings before Qt reads the text: a literal whose exact decimal value is an
// integer in the qint64 range becomes that integer's plain form, every other one
// becomes null. Anything that is not a well-formed literal is left for the reader
// to reject.
struct ExactIntegerText {
    QByteArray text;

    // The offset in the original bytes of the byte at offset in text, so that a
    // reader's error names the byte of the file. Inside a rewritten literal it is
    // the matching byte of the original literal, or the literal's last byte.
    qsizetype originalOffset(qsizetype offset) const;

    // One rewritten literal: where it starts and how long it is, in text and in the
    // original. In increasing order.
    struct Rewrite {
        qsizetype at = 0;
        qsizetype length = 0;
        qsizetype originalAt = 0;
        qsizetype originalLength = 0;
    };
    std::vector<Rewrite> rewrites;
};

ExactIntegerText withExactIntegers(const QByteArray& json);
