// picture-match <expected.png> <actual.png>
//
// Exit status 0 when both pictures have the same size and at most one pixel in a
// hundred differs; the sample window shows the time it was drawn, so two pictures of
// it are never identical.
#include <QImage>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture-match <expected.png> <actual.png>\n");
        return 2;
    }
    const QImage expected =
        QImage(QString::fromLocal8Bit(argv[1]), "PNG").convertToFormat(QImage::Format_RGB32);
    const QImage actual =
        QImage(QString::fromLocal8Bit(argv[2]), "PNG").convertToFormat(QImage::Format_RGB32);
    if (expected.isNull() || actual.isNull()) {
        std::fprintf(stderr, "not a PNG picture: %s\n", expected.isNull() ? argv[1] : argv[2]);
        return 1;
    }
    if (expected.size() != actual.size()) {
        std::fprintf(stderr, "size %dx%d, expected %dx%d\n", actual.width(), actual.height(),
                     expected.width(), expected.height());
        return 1;
    }
    long long differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(actual.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x)
            differing += a[x] != b[x];
    }
    const long long total = static_cast<long long>(expected.width()) * expected.height();
    std::printf("%lld of %lld pixels differ\n", differing, total);
    return differing * 100 <= total ? 0 : 1;
}
