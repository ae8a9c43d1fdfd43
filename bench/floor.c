/* The floor of what a run can cost: the same system work as the tool on the
 * worked example (read the point file, write two lines to temp.txt), and no
 * computing. */
#include <stdio.h>

int main(int argc, char **argv)
{
    static const char answer[] =
        "1.371667e+003 3.014382e+004 5.000000e+003 3.000000e+004\r\n"
        "ch 1.371667e+003 3.014382e+004 1.371667e+003 0.000000e+000 \"28.148\r\n";
    char block[1 << 14];
    FILE *fp1, *fp2;
    if (argc < 2 || (fp1 = fopen(argv[1], "rb")) == NULL)
        return 1;
    while (fread(block, 1, sizeof block, fp1) > 0) {
    }
    fclose(fp1);
    if ((fp2 = fopen("temp.txt", "wb")) == NULL)
        return 1;
    fwrite(answer, 1, sizeof answer - 1, fp2);
    return fclose(fp2) == 0 ? 0 : 255;
}
