#include "app/DocumentKind.h"

#include <QStringList>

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
    return index < fields.size() ? fields[index] : QString();
}

bool DocumentKind::MatchesExtension(const QString& path) const {
    const QString extension = GetDocString(kFilterExt);
    return !extension.isEmpty() && path.endsWith(extension, Qt::CaseInsensitive) &&
           path.size() > extension.size();
}

namespace {

// The start codes an elementary stream can begin with: visual object sequence, visual
// object, video object layer, user data, group of VOPs, visual object, VOP.
bool StreamStartCode(uint8_t code) {
    return code <= 0x2F || code == 0xB0 || code == 0xB2 || code == 0xB3 || code == 0xB5 ||
           code == 0xB6;
}

}  // namespace

ContentKind KindByContent(const QByteArray& head) {
    const auto byte = [&head](int k) { return static_cast<uint8_t>(head.at(k)); };
    if (head.size() >= 4 && byte(0) == 0 && byte(1) == 0 && byte(2) == 1 &&
        StreamStartCode(byte(3))) {
        return ContentKind::Mpeg4Stream;
    }
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "AVI ") {
        return ContentKind::Mpeg4Stream;
    }
    // An MP4 file is a list of boxes, each a 32-bit size and its type.
    static const QByteArray kBoxes[] = {"ftyp", "moov", "mdat", "free", "skip", "wide"};
    if (head.size() >= 8) {
        for (const QByteArray& box : kBoxes) {
            if (head.mid(4, 4) == box) {
                return ContentKind::Mpeg4Stream;
            }
        }
    }
    return ContentKind::Sequence;
}

QString DocumentKind::NextUntitledTitle() {
    return GetDocString(kFileNewName) + QString::number(++untitledCount_);
}
