// Writes COUNT integer keys "w<ID>-k<n>" = n into section "Race" of the profile at PATH, so
// that a test can run several writers at once against one file.
#include <QString>
#include <cstdio>

#include "settings/ProfileStore.h"

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: profile_writer PATH ID COUNT\n");
        return 2;
    }
    ProfileStore store(argv[1]);
    const int count = QString(argv[3]).toInt();
    for (int k = 0; k < count; ++k) {
        const std::string key = QString("w%1-k%2").arg(argv[2]).arg(k).toStdString();
        if (!store.WriteProfileInt("Race", key, k)) {
            return 1;
        }
    }
    return 0;
}
