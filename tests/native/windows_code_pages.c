/* Prints what Windows makes of every character of the code pages named on the command
   line, for compare_code_pages to hold the native conversions against. Built with the
   cross compiler and run under Wine. One line each:
     C cp                       a code page begins
     D bytes = units | D bytes X   one byte, or a lead byte and any other, checked
     L bytes = units            text that the check refuses, converted without it
     E unit = bytes | E unit X     one UTF-16 unit, written without best fit
   Bytes and units in hexadecimal. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

static void Decode(UINT cp, const unsigned char *bytes, int n) {
    WCHAR wide[8];
    int length = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, (const char *)bytes, n, wide, 8);
    char kind = 'D';
    if (length <= 0) {
        printf("D");
        for (int i = 0; i < n; i++) printf(" %02X", bytes[i]);
        printf(" X\n");
        length = MultiByteToWideChar(cp, 0, (const char *)bytes, n, wide, 8);
        kind = 'L';
    }
    printf("%c", kind);
    for (int i = 0; i < n; i++) printf(" %02X", bytes[i]);
    printf(" =");
    for (int i = 0; i < length; i++) printf(" %04X", wide[i]);
    printf("\n");
}

/* Bytes that UTF-8 refuses, between two letters. */
static const char *const kBadUtf8[] = {"\x80", "\xC3", "\xE2\x82", "\xED\xA0\x80", "\xF0\x9F\x98", "\xC0\xAF",
                                       "\xF5\x80\x80\x80", "\xE2\x28\xA1", "\xF4\x90\x80\x80", "\xE0\x80\x80",
                                       "\xF0\x80\x80\x80", "\xF7\xBF\xBF\xBF", "\xFF\xFE"};

int main(int argc, char **argv) {
    for (int a = 1; a < argc; a++) {
        UINT cp = (UINT)atoi(argv[a]);
        CPINFO info;
        unsigned char lead[256] = {0};
        if (!GetCPInfo(cp, &info)) return 2;
        for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i]; i += 2)
            for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; b++) lead[b] = 1;
        printf("C %u\n", cp);
        if (cp == CP_UTF8) {
            for (size_t k = 0; k < sizeof kBadUtf8 / sizeof *kBadUtf8; k++) {
                unsigned char text[8];
                int n = 0;
                text[n++] = 'a';
                for (const char *p = kBadUtf8[k]; *p; p++) text[n++] = (unsigned char)*p;
                text[n++] = 'z';
                Decode(cp, text, n);
            }
        } else {
            for (int b = 0; b < 256; b++) {
                unsigned char text[4] = {'a', (unsigned char)b, 'z'};
                Decode(cp, text, 3);
                for (int t = 0; lead[b] && t < 256; t++) {
                    unsigned char pair[4] = {'a', (unsigned char)b, (unsigned char)t, 'z'};
                    Decode(cp, pair, 4);
                }
            }
        }
        for (int u = 0; u < 0x10000; u++) {
            if (u >= 0xD800 && u < 0xE000) continue;
            WCHAR wide = (WCHAR)u;
            char bytes[8];
            BOOL usedDefault = FALSE;
            int length = cp == CP_UTF8 ? WideCharToMultiByte(cp, WC_ERR_INVALID_CHARS, &wide, 1, bytes, 8, NULL, NULL)
                                       : WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, 8, NULL,
                                                             &usedDefault);
            printf("E %04X", u);
            if (length <= 0 || usedDefault) {
                printf(" X\n");
                continue;
            }
            printf(" =");
            for (int i = 0; i < length; i++) printf(" %02X", (unsigned char)bytes[i]);
            printf("\n");
        }
    }
    return 0;
}
