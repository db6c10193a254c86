#pragma once

#include <QByteArray>

// Qt's JSON reader stores every number whose double value is integral and fits in
// qint64 as an integer, so "-9223372036854775809" or "22.0000000000000001" would
// read as exact integers. This rewrites each well-formed number literal outside
// strings before Qt reads the text: a literal whose exact decimal value is an
// integer in the qint64 range becomes that integer's plain form, every other one
// becomes null. Anything that is not a well-formed literal is left for the reader
// to reject.
QByteArray withExactIntegers(const QByteArray& json);
