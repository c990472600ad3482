// A plug-in that calls zlib without linking it: it finds deflate in the
// process that loads it.
#include "engine/IDatastreamServiceConnector.h"

#include <zlib.h>

#include <cstring>

namespace {

// Connector whose only job is to satisfy the interface. It accepts any settings, claims no source
// and loads nothing, so the plug-in exists only to export deflateText.
class NoData : public Vorlanex::IDatastreamServiceConnector {
public:
    bool init(const Vorlanex::Settings&) override { return true; }
    bool loadData(const Vorlanex::GranuleId&, const std::string&, const std::set<std::string>&, Vorlanex::DataModel,
                  Vorlanex::FieldStorage&) override
    {
        return false;
    }
    bool canHandle(const std::string&) override { return false; }
};

} // namespace

extern "C" {
const char* pluginName() { return "zlib user"; }
const char* pluginVersion() { return "0.1"; }
const char* pluginDescription() { return "Compresses with the program's zlib"; }
const char* pluginAPI() { return "datastream"; }
Vorlanex::IDatastreamServiceConnector* createPlugin() { return new NoData(); }

// Deflates text into out; the compressed size, or -1.
long deflateText(const char* text, unsigned char* out, unsigned long capacity)
{
    z_stream stream{};
    // If initialisation fails, the function returns -1 before there is any stream state to free.
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        return -1;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text));
    stream.avail_in = static_cast<uInt>(std::strlen(text));
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(capacity);
    // The whole result has to fit in one Z_FINISH call. If capacity is too small, deflate stops
    // short of Z_STREAM_END and the size becomes -1.
    int status = deflate(&stream, Z_FINISH);
    long size = status == Z_STREAM_END ? static_cast<long>(stream.total_out) : -1;
    // Runs on both outcomes, so zlib's internal state is released even when the output did not
    // fit.
    deflateEnd(&stream);
    return size;
}
}
