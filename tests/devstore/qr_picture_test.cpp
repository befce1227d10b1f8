/*
 * Checks generated pictures by reading their pixels back. The QR test encodes the same address
 * with libqrencode directly and compares it module by module with the decoded PNG; the artwork
 * test looks at transparency and repeatability.
 */
#include "devstore/qr_picture.h"

#include "devstore/artwork.h"
#include "devstore/picture.h"

#include <gtest/gtest.h>
#include <qrencode.h>

#include <string>

namespace {

using devstore::kQrModulePixels;
using devstore::kQrQuietModules;

TEST(QrPicture, EveryModuleOfTheCodeIsDrawnInThePicture) {
    const std::string address = "https://127.0.0.1:47443/pay/20250101120000000042";
    const auto picture = devstore::decodePng(devstore::qrPng(address));
    ASSERT_TRUE(picture);
    // Version 0 lets the library choose the size. The correction level, mode and case setting must
    // match those behind qrPng, or the two codes would differ.
    QRcode* code = QRcode_encodeString(address.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    const int modules = code->width + 2 * kQrQuietModules;
    ASSERT_EQ(picture->width, modules * kQrModulePixels);
    ASSERT_EQ(picture->height, picture->width);
    int wrong = 0;
    for (int my = -kQrQuietModules; my < code->width + kQrQuietModules; ++my) {
        for (int mx = -kQrQuietModules; mx < code->width + kQrQuietModules; ++mx) {
            const bool inside = mx >= 0 && my >= 0 && mx < code->width && my < code->width;
            // Bit 0 of a module's byte is its colour, 1 for dark. The quiet border lies outside
            // the data and counts as light.
            const bool dark = inside && (code->data[my * code->width + mx] & 1) != 0;
            // the centre of the module's square
            const auto& p = picture->at((mx + kQrQuietModules) * kQrModulePixels + kQrModulePixels / 2,
                                        (my + kQrQuietModules) * kQrModulePixels + kQrModulePixels / 2);
            wrong += (p.r < 128) != dark;
        }
    }
    QRcode_free(code);
    EXPECT_EQ(wrong, 0);
}

TEST(Artwork, TilesHaveTransparentRoundedCornersAndAnOpaqueMiddle) {
    devstore::ArtStyle style;
    for (const char* shape : {"orb", "peak", "gem", "blade", "rings", "tri"}) {
        style.shape = shape;
        // The trip through PNG shows that the alpha channel survives encoding too.
        const auto tile = devstore::decodePng(devstore::encodePng(devstore::drawTile(style, 128)));
        ASSERT_TRUE(tile) << shape;
        EXPECT_EQ(tile->at(0, 0).a, 0) << shape;
        EXPECT_EQ(tile->at(127, 127).a, 0) << shape;
        EXPECT_EQ(tile->at(64, 64).a, 255) << shape;
    }
    // Equal arguments must give equal pixels.
    EXPECT_EQ(devstore::drawSlide(style, 1, 7, 72, 40).pixels,
              devstore::drawSlide(style, 1, 7, 72, 40).pixels);
}

}  // namespace
