/* Preloaded into a measured process: when it exits, appends to the file that
 * TAVELIN_MAPS_FILE names the number of shared objects /proc/self/maps shows, modules
 * loaded at run time among them, this one left out. */

#define _POSIX_C_SOURCE 200809L

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define MAX_OBJECTS 1024

static int IsSharedObject(const char* path) {
    const char* name = strrchr(path, '/');
    name = name != NULL ? name + 1 : path;
    return strstr(name, ".so") != NULL && strstr(name, "maps_count") == NULL;
}

__attribute__((destructor)) static void CountMappedObjects(void) {
    const char* target = getenv("TAVELIN_MAPS_FILE");
    FILE* maps = fopen("/proc/self/maps", "r");
    if (target == NULL || maps == NULL) {
        return;
    }
    static char* seen[MAX_OBJECTS];
    int count = 0;
    char line[4096];
    while (fgets(line, sizeof line, maps) != NULL) {
        char* path = strchr(line, '/');
        if (path == NULL) {
            continue;
        }
        path[strcspn(path, "\n")] = '\0';
        if (!IsSharedObject(path)) {
            continue;
        }
        int known = 0;
        for (int i = 0; i < count && !known; ++i) {
            known = strcmp(seen[i], path) == 0;
        }
        if (!known && count < MAX_OBJECTS && (seen[count] = strdup(path)) != NULL) {
            ++count;
        }
    }
    fclose(maps);
    FILE* out = fopen(target, "a");
    if (out != NULL) {
        fprintf(out, "%d\n", count);
        fclose(out);
    }
}
