/*
 * Sorts files into document kinds, by the extension held in a kind's document string or, through
 * KindByContent, by a file's first bytes. The string is one line-separated record that
 * GetDocString splits anew on each call, so the order of its lines must match the DocString enum.
 */
#include "app/DocumentKind.h"

#include <QStringList>
#include <span>
#include <string_view>

#include "media/StreamSignature.h"

DocumentKind::DocumentKind(int resourceId, int menuId, QString docString,
                           DocumentFactory makeDocument, WindowFactory makeWindow)
    : resourceId_(resourceId),
      menuId_(menuId),
      docString_(std::move(docString)),
      makeDocument_(std::move(makeDocument)),
      makeWindow_(std::move(makeWindow)) {}

QString DocumentKind::GetDocString(DocString field) const {
    const QStringList fields = docString_.split('\n');
    const auto index = static_cast<qsizetype>(field);
    // A document string with fewer lines than the enum yields an empty field, not an out-of-range
    // access.
    return index < fields.size() ? fields[index] : QString();
}

bool DocumentKind::MatchesExtension(const QString& path) const {
    const QString extension = GetDocString(kFilterExt);
    // Every path ends with the empty string, so a kind without an extension must be ruled out
    // first.
    return !extension.isEmpty() && path.endsWith(extension, Qt::CaseInsensitive) &&
           path.size() > extension.size();
}

namespace {

// Besides those that only an MPEG-4 stream begins with, a stream may begin with a video
// object, a video object layer, user data or a group of VOPs.
bool StartsWithOtherStreamHeader(std::span<const uint8_t> head) {
    // The size test comes first because the head of a short or empty file may hold under four
    // bytes. For example, 00 00 01 20 passes, while 00 00 01 30 does not.
    return head.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 &&
           (head[3] <= 0x2F || head[3] == 0xB2 || head[3] == 0xB3);
}

}  // namespace

ContentKind KindByContent(const QByteArray& head) {
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(head.constData()),
                                         static_cast<size_t>(head.size()));
    const std::string_view container = ContainerSignature(bytes);
    return StartsAsMpeg4ElementaryStream(bytes) || StartsWithOtherStreamHeader(bytes) ||
                   container == "MP4" || container == "AVI"
               ? ContentKind::Mpeg4Stream
               : ContentKind::Sequence;
}

QString DocumentKind::NextUntitledTitle() {
    return GetDocString(kFileNewName) + QString::number(++untitledCount_);
}
