/*
 * Reads a kind's properties out of one newline-separated string, split afresh on each request, and
 * numbers its untitled documents.
 */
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
    // A string with too few fields yields an empty one, which MatchesExtension treats as no match.
    return index < fields.size() ? fields[index] : QString();
}

bool DocumentKind::MatchesExtension(const QString& path) const {
    const QString extension = GetDocString(kFilterExt);
    // The size test refuses a bare extension: ".yuv" fails, "a.YUV" passes.
    return !extension.isEmpty() && path.endsWith(extension, Qt::CaseInsensitive) &&
           path.size() > extension.size();
}

QString DocumentKind::NextUntitledTitle() {
    return GetDocString(kFileNewName) + QString::number(++untitledCount_);
}
