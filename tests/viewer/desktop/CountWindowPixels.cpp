// Reads a window's pixels back from the X server, as they are on the screen, and prints how
// many are within 10 of the colour in each channel. Usage: count_window_pixels WINDOW RRGGBB
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fputs("usage: count_window_pixels WINDOW RRGGBB\n", stderr);
        return 2;
    }
    const WId window = std::strtoull(argv[1], nullptr, 0);
    const unsigned long colour = std::strtoul(argv[2], nullptr, 16);
    const int red = int(colour >> 16 & 0xFF), green = int(colour >> 8 & 0xFF),
              blue = int(colour & 0xFF);
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(
            QImage::Format_RGB32);
    if (image.isNull()) {
        std::fprintf(stderr, "count_window_pixels: window %s cannot be read\n", argv[1]);
        return 1;
    }
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += std::abs(qRed(pixel) - red) <= 10 && std::abs(qGreen(pixel) - green) <= 10 &&
                     std::abs(qBlue(pixel) - blue) <= 10;
        }
    std::printf("%ld\n", count);
    return 0;
}
