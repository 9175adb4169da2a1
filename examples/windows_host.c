/* SPDX-License-Identifier: BSD-2-Clause */
/* How a Windows host asks PELLUX.DLL about a file and names the answer.
 * Build: i686-w64-mingw32-gcc windows_host.c -I include PELLUX.lib -o windows_host.exe */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "pellux/pellux.h"

/* The catalogue: format entries from ID 20 on, four strings each (name,
 * code text, version text, flag), then family entries from ID 5000 on,
 * three strings each (name, codes, flag). */
static void NameOf(HMODULE library, int32_t code, uint32_t version, char *name, int size) {
    for (UINT id = 20; id <= 575; id += 4) {
        char codeText[8], versionText[8];
        LoadStringA(library, id + 1, codeText, sizeof codeText);
        LoadStringA(library, id + 2, versionText, sizeof versionText);
        /* "0M", "0A" and "0X" name text variants the library never reports */
        if (atoi(codeText) == code && strlen(versionText) == 1 && (uint32_t)atoi(versionText) == version &&
            LoadStringA(library, id, name, size) > 0) {
            return;
        }
    }
    char wanted[8];
    sprintf(wanted, "%03d", (int)code);
    for (UINT id = 5000; id <= 5245; id += 3) {
        char codes[64];
        LoadStringA(library, id + 1, codes, sizeof codes);
        for (const char *c = codes; strlen(c) >= 3; c += c[3] == ',' ? 4 : 3) {
            if (strncmp(c, wanted, 3) == 0 && LoadStringA(library, id, name, size) > 0) return;
        }
    }
    snprintf(name, (size_t)size, "unnamed format %d", (int)code);
}

int main(int argc, char **argv) {
    HMODULE library = GetModuleHandleA("PELLUX.DLL"); /* loaded with this program */
    for (int i = 1; i < argc; ++i) {
        uint32_t version = 0;
        int32_t code = PelluxFile(argv[i], 0, &version, NULL);
        if (code < 0) {
            printf("%s: cannot identify (%d)\n", argv[i], (int)code);
        } else if (code == 0) {
            printf("%s: not recognised\n", argv[i]);
        } else {
            char name[128];
            NameOf(library, code, version, name, sizeof name);
            printf("%s: %s (code %d, version %u)\n", argv[i], name, (int)code, (unsigned)version);
        }
    }
    return 0;
}
