#include "huffman_recode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace zevr::serve {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the transcoding call instead of ending the
// process.
struct JumpingErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    auto* errors = reinterpret_cast<JumpingErrors*>(info->err);
    std::longjmp(errors->jump, 1);
}

void silent(j_common_ptr, int) {}

HuffmanTable fromLibjpeg(const JHUFF_TBL& table, std::uint8_t tableClass, std::uint8_t id) {
    HuffmanTable out;
    out.tableClass = tableClass;
    out.id = id;
    std::size_t total = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        out.counts[i] = table.bits[i + 1];
        total += table.bits[i + 1];
    }
    out.values.assign(table.huffval, table.huffval + total);
    return out;
}

std::vector<HuffmanTable> readStandardTables() {
    jpeg_compress_struct info{};
    JumpingErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    jpeg_create_compress(&info);
    info.in_color_space = JCS_YCbCr;
    info.input_components = 3;
    jpeg_set_defaults(&info);
    std::vector<HuffmanTable> tables;
    for (std::uint8_t id = 0; id < 2; ++id) {
        tables.push_back(fromLibjpeg(*info.dc_huff_tbl_ptrs[id], 0, id));
        tables.push_back(fromLibjpeg(*info.ac_huff_tbl_ptrs[id], 1, id));
    }
    jpeg_destroy_compress(&info);
    return tables;
}

// Only plain C objects live in this frame, so a jump out of libjpeg leaves
// nothing undestroyed. On success `*out` holds malloc'ed bytes.
bool transcode(const std::uint8_t* in, std::size_t inSize, unsigned char** out, unsigned long* outSize) {
    jpeg_decompress_struct source{};
    jpeg_compress_struct target{};
    // One error manager for both: either jumps back here.
    JumpingErrors errors{};
    source.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.emit_message = silent;
    target.err = &errors.manager;
    jpeg_create_decompress(&source);
    jpeg_create_compress(&target);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&target);
        jpeg_destroy_decompress(&source);
        std::free(*out);
        *out = nullptr;
        return false;
    }
    jpeg_mem_src(&source, in, static_cast<unsigned long>(inSize));
    jpeg_read_header(&source, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);
    // The standard tables come with the defaults; no table is optimised.
    jpeg_copy_critical_parameters(&source, &target);
    target.optimize_coding = FALSE;
    jpeg_mem_dest(&target, out, outSize);
    jpeg_write_coefficients(&target, coefficients);
    jpeg_finish_compress(&target);
    jpeg_destroy_compress(&target);
    jpeg_finish_decompress(&source);
    jpeg_destroy_decompress(&source);
    return true;
}

}  // namespace

const std::vector<HuffmanTable>& standardHuffmanTables() {
    static const std::vector<HuffmanTable> tables = readStandardTables();
    return tables;
}

std::optional<std::vector<std::uint8_t>> recodeToStandardTables(std::span<const std::uint8_t> frame) {
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    if (!transcode(frame.data(), frame.size(), &bytes, &size)) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

}  // namespace zevr::serve
