/* The floor a whole tavelin-batch process is measured against: the same decoding or
 * encoding as the batch command's default options, straight over xvidcore's public API,
 * in a program that maps nothing else. */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xvid.h>

/* Plain C code in the library, as the batch command runs by default. */
static void InitLibrary(void) {
    xvid_gbl_init_t init = {0};
    init.version = XVID_VERSION;
    /* With no feature flag beside it, XVID_CPU_FORCE makes the library take the empty set given
       here instead of detecting what the processor offers. */
    init.cpu_flags = XVID_CPU_FORCE;
    xvid_global(NULL, XVID_GBL_INIT, &init, NULL);
}

/* Returns a buffer that the caller frees, or NULL on failure. The size is found by seeking to the
   end, so the path has to be a seekable file. */
static unsigned char* ReadWhole(const char* path, long* size) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
    unsigned char* bytes = NULL;
    if (fseek(file, 0, SEEK_END) == 0 && (*size = ftell(file)) >= 0 &&
        fseek(file, 0, SEEK_SET) == 0) {
        /* The extra byte keeps the request above zero: malloc(0) may return NULL, which would make
           an empty file look like a failure. */
        bytes = malloc((size_t)*size + 1);
        if (bytes != NULL && fread(bytes, 1, (size_t)*size, file) != (size_t)*size) {
            free(bytes);
            bytes = NULL;
        }
    }
    fclose(file);
    return bytes;
}

/* Returns 0 only if at least one picture was written and the output closed without error. Run in
   the benchmark relies on this exit status to notice a decoding that produced nothing. */
static int Decode(const char* streamPath, const char* outputPath) {
    long size = 0;
    unsigned char* stream = ReadWhole(streamPath, &size);
    FILE* output = fopen(outputPath, "wb");
    if (stream == NULL || output == NULL) {
        fprintf(stderr, "bare_loop: cannot read %s or write %s\n", streamPath, outputPath);
        return 1;
    }
    InitLibrary();
    xvid_dec_create_t create = {0};
    create.version = XVID_VERSION;
    if (xvid_decore(NULL, XVID_DEC_CREATE, &create, NULL) < 0) {
        return 1;
    }
    int width = 0;
    int height = 0;
    unsigned char* picture = NULL;
    long offset = 0;
    long pictures = 0;
    int flushed = 0;
    while (!flushed) {
        /* Past the end, one call with no stream hands out the picture the decoder holds back
         * for B-pictures. */
        flushed = offset >= size;
        /* Both structures start from zero on each call, so that no field of the call before, such
           as its picture type, carries over. */
        xvid_dec_frame_t frame = {0};
        xvid_dec_stats_t stats = {0};
        frame.version = XVID_VERSION;
        stats.version = XVID_VERSION;
        frame.bitstream = flushed ? NULL : stream + offset;
        frame.length = flushed ? -1 : (int)(size - offset);
        if (picture != NULL) {
            frame.output.csp = XVID_CSP_I420;
            frame.output.plane[0] = picture;
            frame.output.stride[0] = width;
        } else {
            /* The picture size is unknown until the decoder reports the stream's header, so the
               first calls have no buffer and ask for no output. */
            frame.output.csp = XVID_CSP_NULL;
        }
        const int used = xvid_decore(create.handle, XVID_DEC_DECODE, &frame, &stats);
        /* Zero bytes used with stream left would repeat the same call for ever, so it ends the
           loop. In the flushing call zero is a normal answer. */
        if (used < 0 || (used == 0 && !flushed)) {
            break;
        }
        offset += used;
        /* A header that repeats the known size keeps the buffer. This matters for a stream joined
           from several, where the header comes again with each part. */
        if (stats.type == XVID_TYPE_VOL &&
            (stats.data.vol.width != width || stats.data.vol.height != height)) {
            width = stats.data.vol.width;
            height = stats.data.vol.height;
            free(picture);
            /* I420 takes one full luma plane and two chroma planes of a quarter each: 352 * 288 *
               3 / 2 = 152064 bytes. A size that is not positive leaves no buffer. */
            picture =
                width > 0 && height > 0 ? malloc((size_t)width * (size_t)height * 3 / 2) : NULL;
        } else if (stats.type > 0 && picture != NULL) {
            /* Positive types are coded pictures. The header report is negative and "nothing
               decoded" is zero, so neither writes a picture. */
            fwrite(picture, 1, (size_t)width * (size_t)height * 3 / 2, output);
            ++pictures;
        }
    }
    xvid_decore(create.handle, XVID_DEC_DESTROY, NULL, NULL);
    free(picture);
    free(stream);
    return fclose(output) == 0 && pictures > 0 ? 0 : 1;
}

/* The options the batch command's encoder takes from an empty profile: Advanced Simple
 * Profile level 4, up to 10 B-pictures, constant quantiser, 25 pictures a second. */
static int Encode(const char* sourcePath, int width, int height, const char* streamPath) {
    FILE* source = fopen(sourcePath, "rb");
    FILE* stream = fopen(streamPath, "wb");
    if (source == NULL || stream == NULL) {
        fprintf(stderr, "bare_loop: cannot read %s or write %s\n", sourcePath, streamPath);
        return 1;
    }
    InitLibrary();
    xvid_enc_create_t create = {0};
    create.version = XVID_VERSION;
    create.profile = XVID_PROFILE_AS_L4;
    create.width = width;
    create.height = height;
    create.max_bframes = 10;
    create.bquant_ratio = 150;
    create.bquant_offset = 100;
    create.fincr = 1;
    create.fbase = 25;
    create.max_key_interval = 250;
    if (xvid_encore(NULL, XVID_ENC_CREATE, &create, NULL) < 0) {
        return 1;
    }
    const size_t pictureBytes = (size_t)width * (size_t)height * 3 / 2;
    /* Room for four times the raw picture, 608256 bytes at 352x288. The library is told this limit
       in frame.length on each call. */
    const int capacity = (int)(pictureBytes * 4);
    unsigned char* picture = malloc(pictureBytes);
    unsigned char* output = malloc((size_t)capacity);
    int more = 1;
    while (1) {
        /* Once a read comes up short, more stays 0 and the source is not read again. An incomplete
           picture at the end is dropped, and the flushing calls begin. */
        more = more && fread(picture, 1, pictureBytes, source) == pictureBytes;
        xvid_enc_frame_t frame = {0};
        xvid_enc_stats_t stats = {0};
        frame.version = XVID_VERSION;
        stats.version = XVID_VERSION;
        frame.bitstream = output;
        frame.length = capacity;
        if (more) {
            frame.input.plane[0] = picture;
            frame.input.stride[0] = width;
            frame.input.csp = XVID_CSP_I420;
        } else {
            frame.input.csp = XVID_CSP_NULL; /* flushes the B-pictures held back */
        }
        frame.vop_flags =
            XVID_VOP_HALFPEL | XVID_VOP_INTER4V | XVID_VOP_TRELLISQUANT | XVID_VOP_HQACPRED;
        frame.motion = XVID_ME_ADVANCEDDIAMOND16 | XVID_ME_HALFPELREFINE16 | XVID_ME_EXTSEARCH16 |
                       XVID_ME_ADVANCEDDIAMOND8 | XVID_ME_HALFPELREFINE8 | XVID_ME_EXTSEARCH8 |
                       XVID_ME_CHROMA_PVOP | XVID_ME_CHROMA_BVOP;
        /* The library itself chooses between I, P and B for each picture, within the limits set at
           creation. */
        frame.type = XVID_TYPE_AUTO;
        const int bytes = xvid_encore(create.handle, XVID_ENC_ENCODE, &frame, &stats);
        /* While pictures still come in, 0 bytes only means that the encoder is holding one back,
           and the loop goes on. Once flushing, 0 means that nothing is left. */
        if (bytes < 0 || (!more && bytes == 0)) {
            break;
        }
        fwrite(output, 1, (size_t)bytes, stream);
    }
    xvid_encore(create.handle, XVID_ENC_DESTROY, NULL, NULL);
    free(picture);
    free(output);
    fclose(source);
    return fclose(stream) == 0 ? 0 : 1;
}

/* The stream is a parameter because the text is the asked-for output for --help but an error
   message for wrong arguments. */
static void Usage(FILE* to) {
    fprintf(to,
            "Usage: bare_loop decode STREAM OUTPUT\n"
            "       bare_loop encode SOURCE WIDTH HEIGHT STREAM\n");
}

int main(int argc, char* argv[]) {
    /* The exit status has to be 0 here: the benchmark times this call as a case of its own and
       gives up on any other status. */
    if (argc == 2 && strcmp(argv[1], "--help") == 0) {
        Usage(stdout);
        return 0;
    }
    if (argc == 4 && strcmp(argv[1], "decode") == 0) {
        return Decode(argv[2], argv[3]);
    }
    if (argc == 6 && strcmp(argv[1], "encode") == 0) {
        return Encode(argv[2], atoi(argv[3]), atoi(argv[4]), argv[5]);
    }
    Usage(stderr);
    return 2;
}
