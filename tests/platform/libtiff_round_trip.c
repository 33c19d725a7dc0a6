/* A check of a libtiff build: writes two tiled LZW files with their predictors and reads
 * them back. scripts/windows.sh builds it against the Windows libtiff it cross-builds and
 * against the machine's own libtiff, runs both, and compares the files they write.
 *   libtiff_round_trip OUTDIR
 * writes OUTDIR/int16.tif (Int16, horizontal predictor) and OUTDIR/float32.tif (Float32,
 * floating-point predictor), 300 x 260 pixels in 256 x 256 tiles, so that the right and
 * bottom tiles are partly padding; reads every pixel back; exits 0 when all match. */
#include <stdint.h>
#include <stdio.h>
#include <tiffio.h>

enum
{
    kWidth = 300,
    kHeight = 260,
    kTile = 256
};

/* Pixel (x, y): a slope with negative values, steps and a few extremes, so that the predictor
 * sees both runs and jumps. */
static int16_t int16_pixel(uint32_t x, uint32_t y)
{
    if (x == 7 && y == 3)
    {
        return INT16_MIN;
    }
    if (x == kWidth - 1 && y == kHeight - 1)
    {
        return INT16_MAX;
    }
    return (int16_t)((int32_t)(x * 3) - (int32_t)(y * 2) + (int32_t)((x / 17) % 5) * 40 - 200);
}

static float float32_pixel(uint32_t x, uint32_t y)
{
    return (float)int16_pixel(x, y) + (float)((x * 7 + y) % 100) / 100.0f;
}

/* The tile at (x0, y0), padded with -32767 past the image's right and bottom edges. */
static void fill_tile(void* tile, int is_float, uint32_t x0, uint32_t y0)
{
    for (uint32_t y = 0; y < kTile; ++y)
    {
        for (uint32_t x = 0; x < kTile; ++x)
        {
            const int inside = x0 + x < kWidth && y0 + y < kHeight;
            const size_t at = (size_t)y * kTile + x;
            if (is_float)
            {
                ((float*)tile)[at] = inside ? float32_pixel(x0 + x, y0 + y) : -32767.0f;
            }
            else
            {
                ((int16_t*)tile)[at] = inside ? int16_pixel(x0 + x, y0 + y) : (int16_t)-32767;
            }
        }
    }
}

static int write_file(const char* path, int is_float)
{
    TIFF* tif = TIFFOpen(path, "w");
    if (tif == NULL)
    {
        fprintf(stderr, "%s: cannot create\n", path);
        return 0;
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, (uint32_t)kWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, (uint32_t)kHeight);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, (uint32_t)kTile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, (uint32_t)kTile);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, is_float ? 32 : 16);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, is_float ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_INT);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, is_float ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
    static float tile[kTile * kTile];
    int ok = 1;
    for (uint32_t y0 = 0; y0 < kHeight && ok; y0 += kTile)
    {
        for (uint32_t x0 = 0; x0 < kWidth && ok; x0 += kTile)
        {
            fill_tile(tile, is_float, x0, y0);
            ok = TIFFWriteTile(tif, tile, x0, y0, 0, 0) >= 0;
        }
    }
    TIFFClose(tif);
    if (!ok)
    {
        fprintf(stderr, "%s: a tile was not written\n", path);
    }
    return ok;
}

static int read_file(const char* path, int is_float)
{
    TIFF* tif = TIFFOpen(path, "r");
    if (tif == NULL)
    {
        fprintf(stderr, "%s: cannot open\n", path);
        return 0;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t compression = 0;
    uint16_t predictor = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_PREDICTOR, &predictor);
    const uint16_t want_predictor = is_float ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL;
    if (width != kWidth || height != kHeight || compression != COMPRESSION_LZW ||
        predictor != want_predictor || !TIFFIsTiled(tif))
    {
        fprintf(stderr, "%s: read back %ux%u, compression %u, predictor %u, tiled %d\n", path,
                (unsigned)width, (unsigned)height, (unsigned)compression, (unsigned)predictor,
                TIFFIsTiled(tif));
        TIFFClose(tif);
        return 0;
    }
    static float tile[kTile * kTile];
    int ok = 1;
    for (uint32_t y0 = 0; y0 < kHeight && ok; y0 += kTile)
    {
        for (uint32_t x0 = 0; x0 < kWidth && ok; x0 += kTile)
        {
            if (TIFFReadTile(tif, tile, x0, y0, 0, 0) < 0)
            {
                fprintf(stderr, "%s: tile at (%u, %u) not read\n", path, (unsigned)x0,
                        (unsigned)y0);
                ok = 0;
                break;
            }
            for (uint32_t y = 0; y < kTile && ok && y0 + y < kHeight; ++y)
            {
                for (uint32_t x = 0; x < kTile && ok && x0 + x < kWidth; ++x)
                {
                    const size_t at = (size_t)y * kTile + x;
                    const double got = is_float ? ((float*)tile)[at] : ((int16_t*)tile)[at];
                    const double want =
                        is_float ? float32_pixel(x0 + x, y0 + y) : int16_pixel(x0 + x, y0 + y);
                    if (got != want)
                    {
                        fprintf(stderr, "%s: pixel (%u, %u) is %.9g, not %.9g\n", path,
                                (unsigned)(x0 + x), (unsigned)(y0 + y), got, want);
                        ok = 0;
                    }
                }
            }
        }
    }
    TIFFClose(tif);
    return ok;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: libtiff_round_trip OUTDIR\n");
        return 2;
    }
    static const char* const kNames[] = {"int16.tif", "float32.tif"};
    int ok = 1;
    for (int is_float = 0; is_float < 2; ++is_float)
    {
        char path[4096];
        snprintf(path, sizeof path, "%s/%s", argv[1], kNames[is_float]);
        if (!write_file(path, is_float) || !read_file(path, is_float))
        {
            ok = 0;
        }
        else
        {
            printf("%s: %d x %d, LZW, predictor %d, every pixel read back\n", kNames[is_float],
                   kWidth, kHeight, is_float ? 3 : 2);
        }
    }
    return ok ? 0 : 1;
}
