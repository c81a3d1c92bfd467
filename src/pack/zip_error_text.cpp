/*
 * Turns a libzip error into a Chinese message. The zip code is looked up in a fixed table, falling
 * back to a text carrying the number, and where the error's system part is an operating-system
 * error its cause is appended after a colon.
 */
#include "pack/zip_error_text.h"

#include "library/file.h"

namespace kao::pack {
namespace {

// One libzip code with the words shown for it.
struct ZipErrorWords {
    int code;
    const char* words;
};

// libzip's error codes (zip.h, ZIP_ER_*).
constexpr ZipErrorWords kZipErrorWords[] = {
    {ZIP_ER_OK, "没有错误"},
    {ZIP_ER_MULTIDISK, "不支持分卷的 zip 文件"},
    {ZIP_ER_RENAME, "临时文件改名失败"},
    {ZIP_ER_CLOSE, "关闭 zip 文件失败"},
    {ZIP_ER_SEEK, "定位失败"},
    {ZIP_ER_READ, "读取失败"},
    {ZIP_ER_WRITE, "写入失败"},
    {ZIP_ER_CRC, "校验和不符，数据已损坏"},
    {ZIP_ER_ZIPCLOSED, "zip 文件已经关闭"},
    {ZIP_ER_NOENT, "没有这个文件"},
    {ZIP_ER_EXISTS, "文件已经存在"},
    {ZIP_ER_OPEN, "无法打开文件"},
    {ZIP_ER_TMPOPEN, "无法创建临时文件"},
    {ZIP_ER_ZLIB, "解压失败，数据已损坏"},
    {ZIP_ER_MEMORY, "内存不足"},
    {ZIP_ER_CHANGED, "条目已被改动"},
    {ZIP_ER_COMPNOTSUPP, "不支持的压缩方式"},
    {ZIP_ER_EOF, "文件提前结束"},
    {ZIP_ER_INVAL, "参数无效"},
    {ZIP_ER_NOZIP, "不是 zip 文件，或者文件末尾的目录已丢失"},
    {ZIP_ER_INTERNAL, "内部错误"},
    {ZIP_ER_INCONS, "zip 文件的目录前后不一致"},
    {ZIP_ER_REMOVE, "无法删除文件"},
    {ZIP_ER_DELETED, "条目已被删除"},
    {ZIP_ER_ENCRNOTSUPP, "不支持的加密方式"},
    {ZIP_ER_RDONLY, "zip 文件是只读的"},
    {ZIP_ER_NOPASSWD, "需要密码"},
    {ZIP_ER_WRONGPASSWD, "密码错误"},
    {ZIP_ER_OPNOTSUPP, "不支持的操作"},
    {ZIP_ER_INUSE, "资源仍在使用中"},
    {ZIP_ER_TELL, "无法取得读写位置"},
    {ZIP_ER_COMPRESSED_DATA, "压缩数据无效"},
    {ZIP_ER_CANCELLED, "操作已取消"},
};

}  // namespace

std::string ZipErrorText(const zip_error_t* error)
{
    const int code = zip_error_code_zip(error);
    // The fallback stands only when no table row matches: code 99 gives "未知的 zip 错误（代码 99）".
    std::string words = "未知的 zip 错误（代码 " + std::to_string(code) + "）";
    for (const ZipErrorWords& w : kZipErrorWords)
        if (w.code == code) words = w.words;
    // zlib's own codes say no more than the words above.
    if (zip_error_system_type(error) == ZIP_ET_SYS && zip_error_code_system(error) != 0)
        words += "：" + library::CauseText(zip_error_code_system(error));
    return words;
}

}  // namespace kao::pack
