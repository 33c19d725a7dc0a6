// Tiled TIFF writer over libtiff: the file is built in memory, tiles compressed on threads by
// libtiff's own codecs, each on a handle of its own, and written in order as raw tiles.
#include "platform/tiff.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files.h"

#if KELVANE_HAVE_LIBTIFF
#include "platform/tiff_library.h"
#endif

namespace platform
{

#if KELVANE_HAVE_LIBTIFF

namespace
{

// The GeoTIFF tags and the nodata tag, which libtiff does not know: registered on every handle,
// or TIFFSetField would ignore them.
constexpr ttag_t kModelPixelScale = 33550;
constexpr ttag_t kModelTiepoint = 33922;
constexpr ttag_t kGeoKeyDirectory = 34735;
constexpr ttag_t kGeoDoubleParams = 34736;
constexpr ttag_t kGeoAsciiParams = 34737;
constexpr ttag_t kNoData = 42113;

char kPixelScaleName[] = "ModelPixelScaleTag";
char kTiepointName[] = "ModelTiepointTag";
char kKeyDirectoryName[] = "GeoKeyDirectoryTag";
char kDoubleParamsName[] = "GeoDoubleParamsTag";
char kAsciiParamsName[] = "GeoASCIIParamsTag";
char kNoDataName[] = "NoDataValue";

const TIFFFieldInfo kGeoFields[] = {
    {kModelPixelScale, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kPixelScaleName},
    {kModelTiepoint, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kTiepointName},
    {kGeoKeyDirectory, -1, -1, TIFF_SHORT, FIELD_CUSTOM, 1, 1, kKeyDirectoryName},
    {kGeoDoubleParams, -1, -1, TIFF_DOUBLE, FIELD_CUSTOM, 1, 1, kDoubleParamsName},
    {kGeoAsciiParams, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kAsciiParamsName},
    {kNoData, -1, -1, TIFF_ASCII, FIELD_CUSTOM, 1, 0, kNoDataName},
};

const TiffFunctions* g_tiff = nullptr;
TIFFExtendProc g_previous_extender = nullptr;

void extend_tags(TIFF* tif)
{
    g_tiff->merge_field_info(tif, kGeoFields, sizeof kGeoFields / sizeof kGeoFields[0]);
    if (g_previous_extender != nullptr)
    {
        g_previous_extender(tif);
    }
}

// The table with the tags registered and libtiff's own messages on standard error turned off
// (each handle reports to its writer instead); null, with failure set, without the library.
const TiffFunctions* library(std::string& failure)
{
    static std::string load_failure;
    static const TiffFunctions* const functions = []
    {
        const TiffFunctions* f = tiff_functions(load_failure);
        if (f != nullptr)
        {
            g_tiff = f;
            g_previous_extender = f->set_tag_extender(extend_tags);
            f->set_error_handler(nullptr);
            f->set_warning_handler(nullptr);
        }
        return f;
    }();
    failure = load_failure;
    return functions;
}

// A file in memory for a TIFF handle, which reads, writes and seeks in it. The bytes are held
// in a block of our own (no exception can cross libtiff); a failed growth fails the write.
class MemoryFile
{
  public:
    MemoryFile() = default;
    ~MemoryFile()
    {
        std::free(data_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const std::uint8_t* data() const
    {
        return data_;
    }
    std::uint64_t size() const
    {
        return size_;
    }
    // Gives the bytes back; the file is then empty.
    void clear()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = capacity_ = position_ = 0;
    }

    static tmsize_t read(thandle_t handle, void* to, tmsize_t size)
    {
        MemoryFile& file = of(handle);
        if (size <= 0 || file.position_ >= file.size_)
        {
            return 0;
        }
        const auto n =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(size), file.size_ - file.position_);
        std::memcpy(to, file.data_ + file.position_, static_cast<std::size_t>(n));
        file.position_ += n;
        return static_cast<tmsize_t>(n);
    }
    static tmsize_t write(thandle_t handle, void* from, tmsize_t size)
    {
        MemoryFile& file = of(handle);
        if (size <= 0)
        {
            return 0;
        }
        const std::uint64_t end = file.position_ + static_cast<std::uint64_t>(size);
        if (end > file.capacity_ && !file.grow(end))
        {
            return -1;
        }
        if (file.position_ > file.size_)
        {
            // A seek past the end leaves a gap of zeros.
            std::memset(file.data_ + file.size_, 0,
                        static_cast<std::size_t>(file.position_ - file.size_));
        }
        std::memcpy(file.data_ + file.position_, from, static_cast<std::size_t>(size));
        file.position_ = end;
        file.size_ = std::max(file.size_, end);
        return size;
    }
    static toff_t seek(thandle_t handle, toff_t offset, int whence)
    {
        MemoryFile& file = of(handle);
        const std::uint64_t base = whence == SEEK_CUR   ? file.position_
                                   : whence == SEEK_END ? file.size_
                                                        : 0;
        file.position_ = base + offset;
        return file.position_;
    }
    static int close(thandle_t)
    {
        return 0;
    }
    static toff_t size_of(thandle_t handle)
    {
        return of(handle).size_;
    }
    static int map(thandle_t, void**, toff_t*)
    {
        return 0;
    }
    static void unmap(thandle_t, void*, toff_t) {}

    thandle_t handle()
    {
        return reinterpret_cast<thandle_t>(this);
    }

  private:
    static MemoryFile& of(thandle_t handle)
    {
        return *reinterpret_cast<MemoryFile*>(handle);
    }
    // Room for at least `bytes`, growing by half again each time.
    bool grow(std::uint64_t bytes)
    {
        const std::uint64_t wanted = std::max<std::uint64_t>(bytes, capacity_ + capacity_ / 2);
        if (wanted > SIZE_MAX)
        {
            return false;
        }
        void* grown = std::realloc(data_, static_cast<std::size_t>(wanted));
        if (grown == nullptr)
        {
            return false;
        }
        data_ = static_cast<std::uint8_t*>(grown);
        capacity_ = wanted;
        return true;
    }

    std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
    std::uint64_t capacity_ = 0;
    std::uint64_t position_ = 0;
};

// The first message libtiff gave a handle, for the caller's error.
struct Messages
{
    char first[200] = {};
};

[[gnu::format(printf, 4, 0)]] int on_error(TIFF*, void* user_data, const char*, const char* format,
                                           va_list arguments)
{
    auto* messages = static_cast<Messages*>(user_data);
    if (messages->first[0] == 0)
    {
        std::vsnprintf(messages->first, sizeof messages->first, format, arguments);
    }
    return 1;
}

int on_warning(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// A handle on file for writing, whose messages go to messages; null when libtiff refuses.
TIFF* open_handle(const TiffFunctions& f, MemoryFile& file, Messages& messages)
{
    TIFFOpenOptions* options = f.options_alloc();
    if (options == nullptr)
    {
        return nullptr;
    }
    f.options_set_error_handler(options, on_error, &messages);
    f.options_set_warning_handler(options, on_warning, &messages);
    TIFF* tif = f.client_open_ext("kelvane2", "w", file.handle(), MemoryFile::read,
                                  MemoryFile::write, MemoryFile::seek, MemoryFile::close,
                                  MemoryFile::size_of, MemoryFile::map, MemoryFile::unmap, options);
    f.options_free(options);
    return tif;
}

int bits_of(TiffSample sample)
{
    return sample == TiffSample::kInt16 ? 16 : 32;
}

// How an image is laid out: the file's tiles, or one tile of its own as a strip of its rows.
enum class Layout
{
    kTiles,
    kOneTile,
    kOneStrip
};

// Sets the tags that say how the samples are laid out and compressed, for an image of
// width x height, with the predictor's tag for the file's tiles; false when libtiff refuses
// one.
bool set_layout(const TiffFunctions& f, TIFF* tif, const TiffImage& image, int width, int height,
                Layout layout)
{
    const bool integer = image.sample == TiffSample::kInt16;
    const int compression = image.compression == TiffCompression::kLzw ? COMPRESSION_LZW
                            : image.compression == TiffCompression::kDeflate
                                ? COMPRESSION_ADOBE_DEFLATE
                                : COMPRESSION_NONE;
    bool set =
        f.set_field(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width)) == 1 &&
        f.set_field(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height)) == 1 &&
        (layout == Layout::kOneStrip
             ? f.set_field(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(height)) == 1
             : f.set_field(tif, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(kTiffTileSide)) ==
                       1 &&
                   f.set_field(tif, TIFFTAG_TILELENGTH,
                               static_cast<std::uint32_t>(kTiffTileSide)) == 1) &&
        f.set_field(tif, TIFFTAG_BITSPERSAMPLE, bits_of(image.sample)) == 1 &&
        f.set_field(tif, TIFFTAG_SAMPLESPERPIXEL, 1) == 1 &&
        f.set_field(tif, TIFFTAG_SAMPLEFORMAT, integer ? SAMPLEFORMAT_INT : SAMPLEFORMAT_IEEEFP) ==
            1 &&
        f.set_field(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) == 1 &&
        f.set_field(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1 &&
        f.set_field(tif, TIFFTAG_COMPRESSION, compression) == 1;
    if (set && layout == Layout::kTiles && image.compression != TiffCompression::kNone)
    {
        set = f.set_field(tif, TIFFTAG_PREDICTOR,
                          integer ? PREDICTOR_HORIZONTAL : PREDICTOR_FLOATINGPOINT) == 1;
    }
    return set;
}

bool set_geo_tags(const TiffFunctions& f, TIFF* tif, const TiffGeoTags& tags)
{
    bool set = f.set_field(tif, kModelPixelScale, 3, tags.pixel_scale.data()) == 1 &&
               f.set_field(tif, kModelTiepoint, 6, tags.tie_point.data()) == 1 &&
               f.set_field(tif, kGeoKeyDirectory, static_cast<int>(tags.key_directory.size()),
                           tags.key_directory.data()) == 1 &&
               f.set_field(tif, kNoData, tags.nodata.c_str()) == 1;
    if (set && !tags.double_params.empty())
    {
        set = f.set_field(tif, kGeoDoubleParams, static_cast<int>(tags.double_params.size()),
                          tags.double_params.data()) == 1;
    }
    if (set && !tags.ascii_params.empty())
    {
        set = f.set_field(tif, kGeoAsciiParams, tags.ascii_params.c_str()) == 1;
    }
    return set;
}

// The predictors, applied here to each row of a tile in place before it is encoded, as
// libtiff's own would be (which would first copy the whole tile).

// Horizontal differencing: each sample but the first of a row less the one before it, modulo
// 2^16.
void predict_int16(void* samples)
{
    auto* row = static_cast<std::uint16_t*>(samples);
    for (int i = kTiffTileSide - 1; i > 0; --i)
    {
        row[i] = static_cast<std::uint16_t>(row[i] - row[i - 1]);
    }
}

// Floating point: the bytes of a row's samples set out as planes, the most significant bytes
// of all samples first, then each byte but the first of the row less the one before it,
// modulo 256.
void predict_float32(void* samples)
{
    constexpr std::size_t kRowBytes = static_cast<std::size_t>(kTiffTileSide) * 4;
    const std::uint32_t probe = 1;
    std::uint8_t first_byte = 0;
    std::memcpy(&first_byte, &probe, 1);
    const bool little_endian = first_byte == 1;
    auto* row = static_cast<std::uint8_t*>(samples);
    std::uint8_t planes[kRowBytes];
    for (std::size_t i = 0; i < static_cast<std::size_t>(kTiffTileSide); ++i)
    {
        for (std::size_t b = 0; b < 4; ++b)
        {
            const std::size_t plane = little_endian ? 3 - b : b;
            planes[plane * kTiffTileSide + i] = row[4 * i + b];
        }
    }
    for (std::size_t i = kRowBytes - 1; i > 0; --i)
    {
        planes[i] = static_cast<std::uint8_t>(planes[i] - planes[i - 1]);
    }
    std::memcpy(row, planes, kRowBytes);
}

// The bytes of a row of a tile's samples.
std::size_t row_bytes(const TiffImage& image)
{
    return static_cast<std::size_t>(kTiffTileSide) *
           static_cast<std::size_t>(bits_of(image.sample) / 8);
}

// Fills row `row` of tile `tile` from the source into samples and applies the predictor.
void predicted_row(const TiffImage& image, const TiffTileSource& source, int tile, int row,
                   void* samples)
{
    source(tile, row, samples);
    if (image.sample == TiffSample::kInt16)
    {
        predict_int16(samples);
    }
    else
    {
        predict_float32(samples);
    }
}

// The buffer libtiff's LZW encodes a tile into before it goes to the file: far smaller than a
// tile, so that the threads' buffers stay small. DEFLATE keeps its own size: libtiff compresses
// a tile in one call of libdeflate only when the buffer holds the whole tile.
constexpr tmsize_t kEncodeBuffer = tmsize_t{16} * 1024;

std::string libtiff_error(const Messages& messages, const char* what)
{
    return messages.first[0] != 0 ? std::string(what) + ": " + messages.first : std::string(what);
}

// One compressed tile: the scratch file it was encoded in, and where its bytes lie there.
struct Tile
{
    MemoryFile file;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// A worker's buffer: a row of samples, or a whole tile for DEFLATE.
struct Samples
{
    void* data = nullptr;
    std::size_t bytes = 0;
};

// Encodes tile `tile` from the source with the image's codec and predictor on a scratch handle
// of its own and keeps the tile's bytes; false, with error set, when it fails. LZW takes the
// tile row by row, as a one-strip image: its stream is the same as a whole tile's, and only a
// row of samples is held. DEFLATE takes the whole tile, which libtiff hands to libdeflate at
// once. Without compression the rows are the tile's bytes (the file is in the host's order).
bool encode_tile(const TiffFunctions& f, const TiffImage& image, const TiffTileSource& source,
                 int tile_index, const Samples& samples, Tile& tile, std::string& error)
{
    const std::size_t row_size = row_bytes(image);
    if (image.compression == TiffCompression::kNone)
    {
        for (int r = 0; r < kTiffTileSide; ++r)
        {
            source(tile_index, r, samples.data);
            if (MemoryFile::write(tile.file.handle(), samples.data,
                                  static_cast<tmsize_t>(row_size)) < 0)
            {
                error = "out of memory";
                return false;
            }
        }
        tile.offset = 0;
        tile.size = tile.file.size();
        return true;
    }
    Messages messages;
    TIFF* tif = open_handle(f, tile.file, messages);
    if (tif == nullptr)
    {
        error = libtiff_error(messages, "cannot start a tile");
        return false;
    }
    bool encoded = false;
    if (image.compression == TiffCompression::kLzw)
    {
        encoded = set_layout(f, tif, image, kTiffTileSide, kTiffTileSide, Layout::kOneStrip) &&
                  f.write_buffer_setup(tif, nullptr, kEncodeBuffer) == 1;
        for (int r = 0; encoded && r < kTiffTileSide; ++r)
        {
            predicted_row(image, source, tile_index, r, samples.data);
            encoded = f.write_scanline(tif, samples.data, static_cast<std::uint32_t>(r), 0) == 1;
        }
        encoded = encoded && f.flush_data(tif) == 1;
    }
    else
    {
        for (int r = 0; r < kTiffTileSide; ++r)
        {
            predicted_row(image, source, tile_index, r,
                          static_cast<std::uint8_t*>(samples.data) +
                              static_cast<std::size_t>(r) * row_size);
        }
        encoded =
            set_layout(f, tif, image, kTiffTileSide, kTiffTileSide, Layout::kOneTile) &&
            f.write_encoded_tile(tif, 0, samples.data, static_cast<tmsize_t>(samples.bytes)) >= 0;
    }
    if (encoded)
    {
        tile.offset = f.strile_offset(tif, 0);
        tile.size = f.strile_byte_count(tif, 0);
    }
    f.cleanup(tif);
    if (!encoded || tile.size == 0 || tile.offset + tile.size > tile.file.size())
    {
        error = libtiff_error(messages, "cannot compress a tile");
        return false;
    }
    return true;
}

// The tiles compressed on threads and handed to the writer in order. At most `window` tiles
// wait compressed at a time, so the memory they take stays that of a few tiles. Without
// threads the writer compresses each tile itself when it comes to it.
class TilePipeline
{
  public:
    TilePipeline(const TiffFunctions& f, const TiffImage& image, const TiffTileSource& source,
                 int tiles, int window)
        : f_(f), image_(image), source_(source), tiles_(static_cast<std::size_t>(tiles)),
          done_(static_cast<std::size_t>(tiles), false), window_(window)
    {
    }
    ~TilePipeline()
    {
        std::free(own_samples_.data);
    }
    TilePipeline(const TilePipeline&) = delete;
    TilePipeline& operator=(const TilePipeline&) = delete;

    // A worker's loop: compresses tiles until none is left to take (or a failure stops every
    // worker).
    void work()
    {
        Samples samples{std::malloc(sample_bytes()), sample_bytes()};
        if (samples.data == nullptr)
        {
            fail("out of memory");
            return;
        }
        for (;;)
        {
            int tile = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                room_.wait(lock, [this]
                           { return failed_ || next_ >= count() || next_ < written_ + window_; });
                if (failed_ || next_ >= count())
                {
                    break;
                }
                tile = next_++;
            }
            if (!compress(tile, samples))
            {
                break;
            }
        }
        std::free(samples.data);
    }

    // The next tile in order, once compressed (by a worker, or here when there is none); null
    // when compressing failed.
    Tile* next_done(bool workers)
    {
        if (!workers)
        {
            if (own_samples_.data == nullptr)
            {
                own_samples_ = Samples{std::malloc(sample_bytes()), sample_bytes()};
            }
            if (own_samples_.data == nullptr)
            {
                fail("out of memory");
            }
            else
            {
                compress(written_, own_samples_);
            }
        }
        std::unique_lock<std::mutex> lock(mutex_);
        tile_done_.wait(lock,
                        [this] { return failed_ || done_[static_cast<std::size_t>(written_)]; });
        return failed_ ? nullptr : &tiles_[static_cast<std::size_t>(written_)];
    }
    // The writer has taken the next tile: its bytes go, and a worker may start another.
    void taken()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tiles_[static_cast<std::size_t>(written_)].file.clear();
        ++written_;
        // One more tile may be taken.
        room_.notify_one();
    }
    void fail(const std::string& error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_failure(error);
    }
    const std::string& failure() const
    {
        return failure_;
    }

  private:
    // A row of samples, or a whole tile for DEFLATE.
    std::size_t sample_bytes() const
    {
        const std::size_t row = row_bytes(image_);
        return image_.compression == TiffCompression::kDeflate
                   ? row * static_cast<std::size_t>(kTiffTileSide)
                   : row;
    }
    int count() const
    {
        return static_cast<int>(tiles_.size());
    }
    // Encodes one tile; false, with the failure set, when it cannot be encoded.
    bool compress(int tile, const Samples& samples)
    {
        std::string error;
        const bool encoded = encode_tile(f_, image_, source_, tile, samples,
                                         tiles_[static_cast<std::size_t>(tile)], error);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!encoded)
        {
            set_failure(error);
            return false;
        }
        done_[static_cast<std::size_t>(tile)] = true;
        // Only the tile the writer waits for wakes it.
        if (tile == written_)
        {
            tile_done_.notify_one();
        }
        return true;
    }
    void set_failure(const std::string& error)
    {
        if (!failed_)
        {
            failed_ = true;
            failure_ = error;
        }
        room_.notify_all();
        tile_done_.notify_all();
    }

    const TiffFunctions& f_;
    const TiffImage& image_;
    const TiffTileSource& source_;
    std::vector<Tile> tiles_;
    std::vector<bool> done_;
    int window_;
    Samples own_samples_;
    std::mutex mutex_;
    std::condition_variable room_;      // workers: a tile may be taken
    std::condition_variable tile_done_; // the writer: its next tile is compressed
    int next_ = 0;
    int written_ = 0;
    bool failed_ = false;
    std::string failure_;
};

// At most as many threads as asked, as the machine runs at once, and as there are tiles.
int thread_count(int asked, int tiles)
{
    const int machine = static_cast<int>(std::thread::hardware_concurrency());
    const int threads = machine > 0 ? std::min(asked, machine) : asked;
    return std::max(1, std::min(threads, tiles));
}

// Writes the directory first, then every tile from the pipeline; false with error set.
// workers: whether threads compress the tiles.
bool write_file(const TiffFunctions& f, const TiffImage& image, TilePipeline& pipeline, int tiles,
                bool workers, MemoryFile& file, std::string& error)
{
    Messages messages;
    TIFF* tif = open_handle(f, file, messages);
    if (tif == nullptr)
    {
        error = libtiff_error(messages, "cannot start the file");
        return false;
    }
    // The directory and its tag data go first, the tile offsets and counts filled in after
    // the tiles: readers find every tag in the file's first bytes.
    bool written = set_layout(f, tif, image, image.width, image.height, Layout::kTiles) &&
                   set_geo_tags(f, tif, image.tags) && f.defer_strile_array_writing(tif) == 1 &&
                   f.write_check(tif, 1, "kelvane2") == 1 && f.write_directory(tif) == 1 &&
                   f.set_directory(tif, 0) == 1;
    if (!written)
    {
        error = libtiff_error(messages, "cannot write the image directory");
    }
    for (int t = 0; written && t < tiles; ++t)
    {
        Tile* tile = pipeline.next_done(workers);
        if (tile == nullptr)
        {
            error = pipeline.failure();
            written = false;
            break;
        }
        written = f.write_raw_tile(tif, static_cast<std::uint32_t>(t),
                                   const_cast<std::uint8_t*>(tile->file.data() + tile->offset),
                                   static_cast<tmsize_t>(tile->size)) >= 0;
        pipeline.taken();
        if (!written)
        {
            error = libtiff_error(messages, "cannot write a tile");
        }
    }
    if (written && f.force_strile_array_writing(tif) != 1)
    {
        error = libtiff_error(messages, "cannot write the tile offsets");
        written = false;
    }
    if (!written)
    {
        // Stops the workers.
        pipeline.fail(error);
        f.cleanup(tif);
        return false;
    }
    f.close(tif);
    if (messages.first[0] != 0)
    {
        error = libtiff_error(messages, "cannot finish the file");
        return false;
    }
    return true;
}

} // namespace

bool tiff_supported()
{
    return true;
}

bool tiff_available(std::string& failure)
{
    return library(failure) != nullptr;
}

bool write_tiff(const TiffImage& image, const TiffTileSource& source, int threads, OutFile& out,
                std::string& error)
{
    const TiffFunctions* f = library(error);
    if (f == nullptr)
    {
        return false;
    }
    if (image.width <= 0 || image.height <= 0)
    {
        error = "no image to write";
        return false;
    }
    const int across = (image.width + kTiffTileSide - 1) / kTiffTileSide;
    const int down = (image.height + kTiffTileSide - 1) / kTiffTileSide;
    const int tiles = across * down;
    const int workers = thread_count(threads, tiles);
    TilePipeline pipeline(*f, image, source, tiles, 2 * workers);
    std::vector<std::thread> pool;
    for (int i = 0; workers > 1 && i < workers; ++i)
    {
        // A thread the system cannot start leaves the work to those it could.
        try
        {
            pool.emplace_back([&pipeline] { pipeline.work(); });
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    MemoryFile file;
    const bool written = write_file(*f, image, pipeline, tiles, !pool.empty(), file, error);
    for (std::thread& worker : pool)
    {
        worker.join();
    }
    if (written)
    {
        out.write(reinterpret_cast<const char*>(file.data()),
                  static_cast<std::size_t>(file.size()));
    }
    return written;
}

#else

bool tiff_supported()
{
    return false;
}

bool tiff_available(std::string& failure)
{
    failure = "this kelvane2 was built without libtiff and cannot write GeoTIFF files";
    return false;
}

bool write_tiff(const TiffImage&, const TiffTileSource&, int, OutFile&, std::string& error)
{
    tiff_available(error);
    return false;
}

#endif

} // namespace platform
