// Prints what TagLib reads from one file as "key<TAB>hex of the UTF-8 value" lines, the
// format the interop test expects from every independent reader.
#include <cstdio>
#include <string>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/popularimeterframe.h>
#include <taglib/urllinkframe.h>

// Each byte goes out as two lowercase hex digits, taken as unsigned char so bytes above 0x7f print
// as two digits; tabs, line breaks and zero bytes in a value then cannot break the line format
// Unhex undoes.
static void Put(const char* key, const std::string& value) {
    printf("%s\t", key);
    for (unsigned char c : value) printf("%02x", c);
    printf("\n");
}

// to8Bit(true) gives the UTF-8 bytes, the encoding the Python readers print texts in.
static void Put(const char* key, const TagLib::String& value) { Put(key, value.to8Bit(true)); }
// Numbers go out as their decimal text, hexed like any other value.
static void Put(const char* key, unsigned int value) { Put(key, std::to_string(value)); }
// Raw bytes such as picture data go out as they are, with no text conversion.
static void Put(const char* key, const TagLib::ByteVector& value) {
    Put(key, std::string(value.data(), value.size()));
}

// Text of the first frame with that identifier, as stored (TagLib rewrites some on reading).
static void PutFrame(TagLib::ID3v2::Tag* tag, const char* key, const char* id) {
    // Only the first frame with the identifier is printed, using the frame's own toString.
    const TagLib::ID3v2::FrameList& list = tag->frameListMap()[id];
    if (!list.isEmpty()) Put(key, list.front()->toString());
}

int main(int argc, char** argv) {
    // "--frames" after the file adds every frame of the ID3v2 tag as "frame.ID" lines.
    const bool everyFrame = argc == 3 && std::string(argv[2]) == "--frames";
    // Exit status 2 means bad usage and 1 a file TagLib rejects, so the interop tests' zero-status
    // check fails in either case.
    if (argc != 2 && !everyFrame) {
        fprintf(stderr, "usage: taglib_read FILE [--frames]\n");
        return 2;
    }
    // Audio properties are read in TagLib's accurate style, because bitrate and sample rate are
    // printed below.
    TagLib::MPEG::File file(argv[1], true, TagLib::AudioProperties::Accurate);
    if (!file.isValid()) {
        fprintf(stderr, "taglib_read: not a valid MPEG file\n");
        return 1;
    }
    // Passing false makes TagLib return null for a file without a tag instead of creating one, so
    // such a file prints no ID3v2 keys at all.
    if (TagLib::ID3v2::Tag* tag = file.ID3v2Tag(false)) {
        // Gives "2.3" or "2.4", the same form as the version key the Python readers print.
        Put("version", "2." + std::to_string(tag->header()->majorVersion()));
        Put("title", tag->title());
        Put("artist", tag->artist());
        Put("album", tag->album());
        Put("year", tag->year());
        Put("genre", tag->genre());
        Put("comment", tag->comment());
        PutFrame(tag, "track", "TRCK");
        PutFrame(tag, "composer", "TCOM");
        PutFrame(tag, "encoder", "TENC");
        PutFrame(tag, "copyright", "TCOP");
        PutFrame(tag, "origartist", "TOPE");
        for (TagLib::ID3v2::Frame* f : tag->frameListMap()["WXXX"])
            Put("url", static_cast<TagLib::ID3v2::UrlLinkFrame*>(f)->url());
        for (TagLib::ID3v2::Frame* f : tag->frameListMap()["APIC"]) {
            auto* picture = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(f);
            // These two keys repeat for every APIC frame and so get joined by the parser; the
            // apic.<type> keys below are what the picture interop test reads.
            Put("picture", picture->picture());
            Put("picture.desc", picture->description());
            // Each picture by its type, with its MIME type and description.
            std::string key = "apic." + std::to_string((int)picture->type());
            Put((key + ".data").c_str(), picture->picture());
            Put((key + ".mime").c_str(), picture->mimeType());
            Put((key + ".desc").c_str(), picture->description());
        }
        // Comments with a description (iTunes' normalisation data and the like), by it.
        for (TagLib::ID3v2::Frame* f : tag->frameListMap()["COMM"]) {
            auto* comment = static_cast<TagLib::ID3v2::CommentsFrame*>(f);
            // Comments without a description are skipped here; comment() above already reports the
            // tag's comment.
            if (!comment->description().isEmpty())
                Put(("comm." + comment->description().to8Bit(true)).c_str(), comment->text());
        }
        // Without --frames an empty list is iterated, so the loop does nothing.
        for (TagLib::ID3v2::Frame* f : everyFrame ? tag->frameList() : TagLib::ID3v2::FrameList()) {
            std::string key = "frame." + std::string(f->frameID().data(), f->frameID().size());
            // Text frames print all their fields joined by "|", lyrics their language, description
            // and text, ratings their email, rating and counter.
            if (auto* text = dynamic_cast<TagLib::ID3v2::TextIdentificationFrame*>(f))
                Put(key.c_str(), text->fieldList().toString("|"));
            else if (auto* lyrics = dynamic_cast<TagLib::ID3v2::UnsynchronizedLyricsFrame*>(f))
                Put(key.c_str(), TagLib::String(lyrics->language(), TagLib::String::Latin1) + "|" +
                                     lyrics->description() + "|" + lyrics->text());
            else if (auto* rating = dynamic_cast<TagLib::ID3v2::PopularimeterFrame*>(f))
                Put(key.c_str(), rating->email() + "|" + TagLib::String::number(rating->rating()) +
                                     "|" + TagLib::String::number((int)rating->counter()));
            else Put(key.c_str(), f->toString());
        }
        for (TagLib::ID3v2::Frame* f : tag->frameListMap()["PRIV"]) {
            auto* priv = static_cast<TagLib::ID3v2::PrivateFrame*>(f);
            // Each private frame prints its owner, a "|" and its raw data.
            Put("private", priv->owner().to8Bit(true) + "|" +
                               std::string(priv->data().data(), priv->data().size()));
        }
    }
    if (TagLib::AudioProperties* props = file.audioProperties()) {
        Put("bitrate", (unsigned)props->bitrate());
        Put("samplerate", (unsigned)props->sampleRate());
    }
    if (TagLib::ID3v1::Tag* v1 = file.ID3v1Tag(false)) {
        Put("v1.title", v1->title());
        Put("v1.artist", v1->artist());
        Put("v1.album", v1->album());
        Put("v1.year", v1->year());
        Put("v1.comment", v1->comment());
        Put("v1.track", v1->track());
        Put("v1.genre", v1->genre());
    }
    // Exit status 0 even for a file with no tags; the tests then simply find no keys.
    return 0;
}
