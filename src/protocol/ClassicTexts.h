#pragma once
// The failure texts of the classic commands, one set a command: the classic commands
// fill them in, and a loader that does the same job another way (Link 2) reports its
// failures with the same words.

namespace tavlik {

// A command's failure texts, one per step. In the "wrong byte" texts "%c(%d)" is
// replaced by the received byte (see WithByte).
struct CommandTexts {
    const char* DataTimeout = "";     // a byte of the returned block did not arrive
    const char* ChecksumTimeout = ""; // the block's checksum byte did not arrive
    const char* ChecksumWrong = "";   // block and checksum do not sum to zero
    const char* CodeTimeout = "";
    const char* CodeWrong = "";
    const char* StatusTimeout = "";
    const char* StatusWrong = "";
};

inline constexpr CommandTexts kWriteBufferTexts{
    .CodeTimeout = "Error RS at Command End",
    .CodeWrong = "Error End Command Code=%c(%d)",
    .StatusTimeout = "Error RS at Command End Status",
    .StatusWrong = "Error End Command Status=%c(%d)",
};
inline constexpr CommandTexts kReadBufferTexts{
    .DataTimeout = "RS Error at Read Data",
    .ChecksumTimeout = "Error RS at Read CRS",
    .ChecksumWrong = "Error CRS of Readed Data",
    .CodeTimeout = "Error RS  at Command End Code",
    .CodeWrong = "Error End Command Code=%c(%d)",
    .StatusTimeout = "Error RS at Command End Status",
    .StatusWrong = "Error End Command Status=%c(%d)",
};
inline constexpr CommandTexts kPageWriteTexts{
    .CodeTimeout = "Error RS at PageWrite End",
    .CodeWrong = "Error End PageWrite Code=%c(%d)",
    .StatusTimeout = "Error RS at PageWrite End Status",
    .StatusWrong = "Error End PageWrite Status=%c(%d)",
};
inline constexpr CommandTexts kReadPageTexts{
    .DataTimeout = "Error RS at ReadPage Read Data",
    .ChecksumTimeout = "Error RS at ReadPage Read CRS",
    .ChecksumWrong = "Error CRS at ReadPage Readed Data",
    .CodeTimeout = "Error RS at ReadPage End",
    .CodeWrong = "Error End ReadPage Code=%c(%d)",
    .StatusTimeout = "Error RS at Command End Status",
    .StatusWrong = "Error End Command Status=%c(%d)",
};
inline constexpr CommandTexts kCompareTexts{
    .CodeTimeout = "Error RS at Compare End",
    .CodeWrong = "Error Compare Return Status=%c(%d)",
    .StatusTimeout = "Error RS at Compare End Status",
    .StatusWrong = "Error Compare End Status=%c(%d)",
};
inline constexpr CommandTexts kWriteEepTexts{
    .CodeTimeout = "Error RS at WriteEep End",
    .CodeWrong = "Error WriteEep End Code=%c(%d)",
    .StatusTimeout = "Error RS at WriteEep End Status",
    .StatusWrong = "Error WriteEep End Status=%c(%d)",
};
inline constexpr CommandTexts kReadEepTexts{
    .DataTimeout = "Error RS at ReadEep Read Data",
    .ChecksumTimeout = "Error RS at ReadEep Read CRS",
    .ChecksumWrong = "Error CRS at ReadEep Readed Data",
    .CodeTimeout = "Error RS at ReadEep End",
    .CodeWrong = "Error ReadEep End Code=%c(%d)",
    .StatusTimeout = "Error RS at ReadEep End Status",
    .StatusWrong = "Error ReadEep End Status=%c(%d)",
};
inline constexpr CommandTexts kReadFuseBytesTexts{
    .DataTimeout = "Error RS at ReadFuseBytes Data",
    .ChecksumWrong = "Error ReadFuseBytes CRS Data",
    .CodeWrong = "Error RS at ReadFuseBytes End",
    .StatusWrong = "Error End ReadFuseBytes Status=%c(%d)",
};
inline constexpr CommandTexts kWriteBlbBitsTexts{
    .CodeTimeout = "Error RS at WriteBlbBits End",
    .CodeWrong = "Error WriteBlbBits Return Status=%c(%d)",
    .StatusTimeout = "Error RS at WriteBlbBits End Status",
    .StatusWrong = "Error WriteBlbBits End Status=%c(%d)",
};
inline constexpr CommandTexts kStartProgramTexts{
    .CodeTimeout = "Error RS at StartProgram End",
    .CodeWrong = "Error End StartProgram Code=%c(%d)",
    .StatusTimeout = "Error RS at StartProgram End Status",
    .StatusWrong = "Error End StartProgram Status=%c(%d)",
};

} // namespace tavlik
