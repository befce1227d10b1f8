/*
 * Draws the QR code of a text as a black and white PNG. libqrencode picks the smallest version
 * that fits, each dark module becomes a square of black pixels on a white picture, and encodePng
 * produces the bytes.
 */
#include "devstore/qr_picture.h"

#include "devstore/picture.h"

#include <qrencode.h>

#include <memory>

namespace devstore {

namespace {

struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

std::string qrPng(const std::string& text) {
    const std::unique_ptr<QRcode, QrFree> code(
        QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code) {
        return {};
    }
    // The quiet zone counts on both sides: a code 21 modules wide gives 21 + 2 * 4 = 29 modules,
    // or 232 pixels a side.
    const int modules = code->width + 2 * kQrQuietModules;
    Picture picture(modules * kQrModulePixels, modules * kQrModulePixels, Rgba{255, 255, 255, 255});
    for (int my = 0; my < code->width; ++my) {
        for (int mx = 0; mx < code->width; ++mx) {
            // The lowest bit of a module byte says whether it is dark; the other bits carry
            // information about its role.
            if ((code->data[my * code->width + mx] & 1) == 0) {
                continue;
            }
            const int x0 = (mx + kQrQuietModules) * kQrModulePixels;
            const int y0 = (my + kQrQuietModules) * kQrModulePixels;
            for (int y = y0; y < y0 + kQrModulePixels; ++y) {
                for (int x = x0; x < x0 + kQrModulePixels; ++x) {
                    picture.at(x, y) = Rgba{0, 0, 0, 255};
                }
            }
        }
    }
    return encodePng(picture);
}

}  // namespace devstore
