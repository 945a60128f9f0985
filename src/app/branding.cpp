/*
 * Works out the image folder from the program's own location and loads images from it, shrinking
 * tall ones by whole-number steps. The path helpers all go through assets_dir(), which finds the
 * folder anew on each call. A failed load comes back as an empty optional, so a caller can go on
 * without a picture.
 */
#include "app/branding.h"

#include "app/qt_text.h"
#include "common/path_text.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cmath>

namespace korvel::app {

namespace fs = std::filesystem;

namespace {

fs::path program_dir() {
    // The application object knows the program's own folder on every platform.
    if (QCoreApplication::instance() == nullptr) {
        return {};
    }
    return to_path(QCoreApplication::applicationDirPath());
}

}  // namespace

fs::path assets_dir() {
    const fs::path beside = program_dir() / ASSETS_DIRNAME;
#ifdef KORVEL_INSTALLED_ASSETS_DIR
    std::error_code ec;
    // With an error code a failed lookup counts as "no folder" and does not throw.
    if (!fs::is_directory(beside, ec)) {
        return fs::absolute(program_dir() / KORVEL_INSTALLED_ASSETS_DIR, ec).lexically_normal();
    }
#endif
    return beside;
}

fs::path asset_path(std::string_view filename) { return assets_dir() / filename; }

fs::path logo_path() { return asset_path(LOGO_FILENAME); }

fs::path icon_path() { return asset_path(ICON_FILENAME); }

fs::path icon_ico_path() { return asset_path(ICON_ICO_FILENAME); }

int subsample_factor_for_height(int original_height, int target_height) {
    if (target_height <= 0 || original_height <= target_height) {
        return 1;
    }
    const double ratio = static_cast<double>(original_height) / static_cast<double>(target_height);
    // For a target of 100, a height of 250 gives 2.5 and so 2, while 350 gives 3.5 and so 4.
    return std::max(1, static_cast<int>(std::nearbyint(ratio)));  // the default mode rounds halves to even
}

std::optional<QImage> load_photo(const fs::path& path) {
    QImage image;
    if (!image.load(QString::fromStdString(common::path_text(path)))) {
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> load_scaled_photo(const fs::path& path, int target_height) {
    std::optional<QImage> image = load_photo(path);
    if (!image) {
        return std::nullopt;
    }
    const int factor = subsample_factor_for_height(image->height(), target_height);
    if (factor <= 1) {
        return image;
    }
    // The size is rounded up: 10 pixels at factor 3 give 4, read from 0, 3, 6 and 9, so x * factor
    // stays inside the image.
    QImage shrunk((image->width() + factor - 1) / factor, (image->height() + factor - 1) / factor,
                  QImage::Format_ARGB32);
    for (int y = 0; y < shrunk.height(); ++y) {
        for (int x = 0; x < shrunk.width(); ++x) {
            shrunk.setPixelColor(x, y, image->pixelColor(x * factor, y * factor));
        }
    }
    return shrunk;
}

}  // namespace korvel::app
