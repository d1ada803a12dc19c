#pragma once

#include <optional>
#include <string>

#include "media/SequenceLayout.h"
#include "media/SourceFile.h"
#include "media/Y4mHeader.h"

// An open .y4m file: its header and where its pictures lie. Every picture's FRAME line is
// taken to be as long as the first one's (writers put plain "FRAME" lines); a picture
// whose line differs is refused when it is read.
struct Y4mSource {
    Y4mHeader header;
    SequenceLayout layout;
};

// Whether the open file starts with the y4m signature. Leaves the file's offset anywhere.
bool StartsWithY4mSignature(SourceFile& file);

// Reads the header and the first FRAME line of an open .y4m file. On damage answers none
// and sets error to a sentence saying what is wrong. Never reads past the file's end.
std::optional<Y4mSource> ReadY4mSource(SourceFile& file, std::string& error);

// Where pictures of pictureBytes each lie in an open file: after its y4m header, each behind
// its FRAME line, or back to back in a raw file. A damaged y4m header holds no picture.
// Leaves the file at its first byte.
SequenceLayout SequenceLayoutOf(SourceFile& file, int32_t pictureBytes);

// Whether bytes, one record's picture header, are a FRAME line of the layout's length.
bool IsY4mPictureHeader(const SequenceLayout& layout, std::string_view bytes);
