/* SPDX-License-Identifier: BSD-2-Clause */
/* A program of someone else's that uses the installed PELLUX library:
 * identifies each file named and prints its catalogue name, then the same
 * answer through the calls that report a basis and describe it.
 *   consumer FILE...   ->   FILE: NAME (code C, version V)
 *                           FILE: TABLE NAME, MIME, PUID, BASIS NAME */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <pellux/pellux.h>

/* The display name of a pair: the first format entry (four strings from ID
 * 20 on) whose code and version texts match. */
static void NameOf(int32_t code, uint32_t version, char *name, int32_t size) {
    char codeText[16], versionText[16], wanted[16];
    snprintf(wanted, sizeof wanted, "%u", (unsigned)version);
    for (uint32_t id = 20; PelluxLoadString(id, name, size) > 0; id += 4) {
        PelluxLoadString(id + 1, codeText, sizeof codeText);
        PelluxLoadString(id + 2, versionText, sizeof versionText);
        if (atoi(codeText) == code && strcmp(versionText, wanted) == 0) return;
    }
    snprintf(name, (size_t)size, "unnamed format %d", (int)code);
}

int main(int argc, char **argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        uint32_t version = 0;
        const int32_t code = PelluxFile(argv[i], 0, &version, NULL);
        if (code <= 0) {
            printf("%s: not identified (%d)\n", argv[i], (int)code);
            status = 1;
            continue;
        }
        char name[128];
        NameOf(code, version, name, sizeof name);
        printf("%s: %s (code %d, version %u)\n", argv[i], name, (int)code, (unsigned)version);

        PelluxResult result;
        memset(&result, 0, sizeof result);
        result.size = sizeof result;
        PelluxDescription description;
        memset(&description, 0, sizeof description);
        description.size = sizeof description;
        if (PelluxIdentify(argv[i], NULL, NULL, 0, 0, &result) != code || result.version != version ||
            PelluxDescribe(result.code, result.version, &result, &description) != 1) {
            printf("%s: the basis call disagrees\n", argv[i]);
            status = 1;
            continue;
        }
        printf("%s: %s, %s, %s, %s\n", argv[i], description.name, description.mime, description.puid,
               result.basisName);
    }
    return status;
}
