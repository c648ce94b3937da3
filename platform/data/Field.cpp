/*
 * Holds one column's value as bytes and converts it when asked. Load stores bytes in the data's
 * encoding, Change stores UTF-8 from an edit, and Encoded tells which of the two Bytes holds; a
 * blob stays plain bytes either way. The two getters fill caches that both writers drop.
 * EncodedValue goes the other way and gives the bytes to write back.
 */
#include "platform/data/Field.h"

#include <cstdio>

#include "platform/core/Latin1.h"
#include "platform/core/Unicode.h"
#include "platform/data/DataSet.h"

namespace barcd {

const char* FieldTypeName(TFieldType type) {
    switch (type) {
        case TFieldType::ftString: return "text";
        case TFieldType::ftInteger: return "integer";
        case TFieldType::ftFloat: return "real";
        case TFieldType::ftBlob: return "blob";
    }
    return "text";
}

TField::TField(TDataSet& ADataSet, std::string AFieldName, TFieldType ADataType, int AIndex)
    : TComponent(nullptr),
      DataSet(ADataSet),
      FieldName(std::move(AFieldName)),
      DataType(ADataType),
      Index(AIndex) {}

std::string ValueTooLargeProblem(std::uint64_t bytes) {
    char size[64];
    // 20971520 bytes divided by 1048576 print as "20.0 MiB"; the limit below is shifted down by
    // the same 20 bits and prints as 16.
    std::snprintf(size, sizeof size, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
    return std::string("the value is ") + size + ", larger than the " +
           std::to_string(MaxFieldValueBytes >> 20) + " MiB a value is read up to";
}

void TField::Load(bool ANull, std::string ABytes, std::string AProblem) {
    Null = ANull;
    Bytes = ANull ? std::string() : std::move(ABytes);
    Problem = ANull ? std::string() : std::move(AProblem);
    Encoded = true;
    Modified = false;
    Utf8.reset();
    Latin1.reset();
}

void TField::Change(bool ANull, std::string AUtf8) {
    // Comes before any member is touched, so if it throws, the old value and its caches are still
    // whole.
    DataSet.CheckEditing(*this);
    Null = ANull;
    Bytes = ANull ? std::string() : std::move(AUtf8);
    Problem.clear();
    Encoded = false;
    Modified = true;
    Utf8.reset();
    Latin1.reset();
    DataSet.FieldChanged(*this);
}

// The reference points into the cache and is good until the next Load or Change.
const std::string& TField::GetAsUtf8() const {
    if (!Utf8) {
        if (DataType == TFieldType::ftBlob) Utf8 = Latin1ToUtf8(Bytes);
        else if (!Encoded) Utf8 = Bytes;
        else {
            std::string text;
            DataSet.GetTextEncoding().ToUtf8(Bytes, text);
            Utf8 = std::move(text);
        }
    }
    return *Utf8;
}

const std::string& TField::GetAsString() const {
    if (!Latin1) Latin1 = DataType == TFieldType::ftBlob ? Bytes : Utf8ToLatin1Substituted(GetAsUtf8());
    return *Latin1;
}

std::string TField::TextProblem() const {
    if (!Problem.empty()) return Problem;
    if (Null || DataType == TFieldType::ftBlob || !Encoded) return {};
    // The conversion is run again here because GetAsUtf8 keeps the text but not the place where it
    // failed.
    const TTextEncoding& encoding = DataSet.GetTextEncoding();
    std::string text;
    TTextPlace bad;
    if (encoding.ToUtf8(Bytes, text, &bad)) return {};
    char byte[8];
    // Without the cast, a byte such as 0xE9 could be sign-extended where char is signed and print
    // as 0xFFFFFFE9.
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(Bytes[bad.Offset]));
    return "character " + std::to_string(bad.Position) + " (byte " + byte + ") is not " +
           (encoding.IsUtf8() ? std::string("UTF-8") : "text in " + encoding.Name());
}

bool TField::EncodedValue(std::string& out, std::string& problem) const {
    // A value that was not edited goes back byte for byte, even if it is not proper text in the
    // encoding.
    if (Encoded || DataType == TFieldType::ftBlob) {
        out = Bytes;
        return true;
    }
    TTextPlace bad;
    if (DataSet.GetTextEncoding().FromUtf8(Bytes, out, &bad)) return true;
    // SetAsUtf8 stores text unchecked, so the place that failed may be malformed UTF-8 and not a
    // character the encoding lacks.
    const TUtf8Char c = NextUtf8(Bytes, bad.Offset);
    problem = "character " + std::to_string(bad.Position) + " " +
              (c.Valid ? DescribeCharacter(c.Code) : std::string("(not UTF-8)")) + " is not in " +
              DataSet.GetTextEncoding().Name();
    return false;
}

void TField::SetAsString(const std::string& AValue) {
    Change(false, DataType == TFieldType::ftBlob ? AValue : Latin1ToUtf8(AValue));
}

void TField::SetAsUtf8(const std::string& AValue) {
    Change(false, DataType == TFieldType::ftBlob ? Utf8ToLatin1Substituted(AValue) : AValue);
}

void TField::Clear() { Change(true, {}); }

}  // namespace barcd
