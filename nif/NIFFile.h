// TNIFFile: reads one NIF stream into an owning list of typed block objects and resolves their
// links. Includes every block header, so users include only this one.
#pragma once

#include "BinaryReader.h"
#include "Nodes.h"
#include "Properties.h"
#include "ShapeData.h"
#include "Textures.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// A load's log sink: called with each line the reader logs. Lines hold the bytes as read (type
// strings and names may contain any byte, a zero byte included).
using TLogHandler = std::function<void(const std::string& line)>;

// One row of the dispatch table: a type string and the class it creates.
struct TBlockType {
    std::string_view TypeName;
    std::unique_ptr<TNIFNode> (*Create)();
};
// The dispatch table, in the order in which the names are compared.
extern const std::vector<TBlockType> BlockTypes;
// The object for a type string (compared without regard to letter case); nullptr when unknown.
std::unique_ptr<TNIFNode> CreateBlock(std::string_view typeName);

// What the reader made of one block.
enum class TBlockState : uint8_t {
    Read,    // a known type: its object is in Objects
    Unknown, // no class for its type string: passed over by the scan
    // Its type string or body claimed more bytes than the stream holds: no object, and the scan
    // resumed behind its type string (or, once damaged bodies had been read again for as many
    // bytes as the stream holds, behind the furthest byte read).
    Damaged,
};

// One block as the reader met it, in file order.
struct TBlockRecord {
    int64_t Offset = 0;   // of its type string, that is of the string's 32-bit length
    int64_t Number = -1;  // its block number; -1 for a type string that could not be read
    std::string TypeName; // as read; empty when the type string could not be read
    TBlockState State = TBlockState::Read;
    TNIFNode* Object = nullptr; // Read blocks only; Objects owns it
    // A Read block whose body ran past the end of the stream: the bytes it lacked read as zeros
    // and it keeps its object, but the file was cut short inside it.
    bool CutShort = false;
};

class TNIFFile {
  public:
    TNIFFile() = default;
    ~TNIFFile() { Clear(); }
    TNIFFile(const TNIFFile&) = delete;
    TNIFFile& operator=(const TNIFFile&) = delete;

    // Reads the whole stream from its current position; leaves the stream open at (or past) its
    // end. Does not empty Objects first. A block whose type string or body claims more bytes than
    // the stream holds is damaged: logged, left without an object and passed over by the scan.
    // Any other error ends the load unresolved and propagates. Each line read goes to log, when
    // set; the file keeps no hold on it after the load.
    void LoadFromStream(TStream& stream, const TLogHandler& log = {});
    int32_t Count() const { return static_cast<int32_t>(Objects.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count()-1.
    TNIFNode* Items(int32_t i) const;
    // The first object when its ID is 0 (EInvalidCast when it is no TNiNode), else nullptr.
    TNiNode* Root() const;
    // The object at index id if it carries that ID, else the first with that ID, else nullptr.
    TNIFNode* FindObject(int32_t id) const;
    // Destroys every object and forgets every block.
    void Clear();
    // Header line -> version code: the character after the first "Version " minus 0x32, mod 256
    // (0 when there is no "Version ").
    static uint8_t ParseVersion(const std::string& line);
    // Scans forward for the next block-type string (length byte 3..32, three zero bytes, "Ni")
    // and leaves the position on its length byte, or at the end of the stream.
    static void SkipUnknownBlock(TStream& stream);

    uint8_t Version = 0;
    std::vector<std::unique_ptr<TNIFNode>> Objects; // owning, in file order
    // Every block met, known or not, damaged type strings included (marker strings are not).
    std::vector<TBlockRecord> Blocks;
    int64_t UnknownBlocks = 0;
    int64_t DamagedBlocks = 0; // damaged type strings included

  private:
    // Pass the line to the load's sink, when there is one.
    void Log(const std::string& line) const;
    void Log(std::initializer_list<std::string_view> pieces) const;
    void ReadBlocks(TBinaryReader& reader);
    bool ReadTypeString(TBinaryReader& reader, std::string& type);
    void ReadBlock(TBinaryReader& reader, TBlockRecord record);
    void SkipDamaged(TBinaryReader& reader, TBlockRecord record, int64_t resumeAt);
    int64_t ResumeAfterDamagedBody(int64_t bodyStart, int64_t reached);
    void ResolveLinks();

    // The scan's cost bound for one load: the bytes of damaged bodies that the scan goes over
    // again, the most it may, and the furthest position a body reached.
    int64_t FReReadBytes = 0;
    int64_t FReReadLimit = 0;
    int64_t FFurthestRead = 0;
    const TLogHandler* FLog = nullptr; // the running load's sink
};
