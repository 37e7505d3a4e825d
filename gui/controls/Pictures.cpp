// SPDX-License-Identifier: MIT
#include "gui/controls/Pictures.h"

#include <cstddef>

#include <QPixmap>

namespace qp {

namespace detail {
// Defined by the source tools/make_pictures writes: every picture as PNG bytes. `size` is 0
// for a bitmap and the edge length for each rendition of an icon.
struct PictureBlob {
    int id;
    int size;
    const unsigned char* data;
    std::size_t length;
};
extern const PictureBlob kPictureBlobs[];
extern const std::size_t kPictureBlobCount;
}  // namespace detail

namespace {

QImage Decode(const detail::PictureBlob& blob) {
    return QImage::fromData(blob.data, static_cast<int>(blob.length), "PNG");
}

}  // namespace

QImage LoadPicture(int id) {
    for (std::size_t i = 0; i < detail::kPictureBlobCount; ++i) {
        const detail::PictureBlob& blob = detail::kPictureBlobs[i];
        if (blob.id == id && blob.size == 0)
            return Decode(blob).convertToFormat(QImage::Format_RGB32);
    }
    return {};
}

QImage LoadIconImage(int id, int size) {
    for (std::size_t i = 0; i < detail::kPictureBlobCount; ++i) {
        const detail::PictureBlob& blob = detail::kPictureBlobs[i];
        if (blob.id == id && blob.size == size && size > 0)
            return Decode(blob).convertToFormat(QImage::Format_ARGB32);
    }
    return {};
}

QIcon ThemedProgramIcon(int id) {
    return QIcon::fromTheme(QString::fromLatin1(kThemeIconName), ProgramIcon(id));
}

QIcon ProgramIcon(int id) {
    QIcon icon;
    for (std::size_t i = 0; i < detail::kPictureBlobCount; ++i) {
        const detail::PictureBlob& blob = detail::kPictureBlobs[i];
        if (blob.id == id && blob.size > 0) icon.addPixmap(QPixmap::fromImage(Decode(blob)));
    }
    return icon;
}

}  // namespace qp
