/*
 * Turns the --format, --encoding and --eol names into ListFileOptions fields, and merges them with
 * the chosen format's defaults into a ListLayout. check looks at the options together after
 * parsing: what pdf excludes, the encoding jsonl allows, pairing --hashes with --key, and whether
 * the list, hash and key paths name distinct files. Each setter and check returns error text,
 * where empty means accepted.
 */
#include "cli/ListFileOptions.h"

#include "text/PrintableText.h"

#include <system_error>

namespace cardgen {

namespace {

// Whether two paths name the same file, existing or not.
bool samePlace(const std::filesystem::path& a, const std::filesystem::path& b) {
    // The error_code overloads report problems instead of throwing. equivalent gives false when
    // either file does not exist yet, so the fallback compares weakly_canonical forms. These
    // resolve the part of each path that exists and normalise the rest, so "out/../a.txt" and
    // "a.txt" match even before either file is written. The result is false when error is set
    // after the conversions.
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) {
        return true;
    }
    const std::filesystem::path first = std::filesystem::weakly_canonical(a, error);
    const std::filesystem::path second = std::filesystem::weakly_canonical(b, error);
    return !error && first == second;
}

} // namespace

ListLayout ListFileOptions::layout() const noexcept {
    // Only the fields the user gave override the format's defaults. For example, csv with only
    // --eol lf keeps csv's default encoding.
    ListLayout result = ListLayout::defaultsFor(format);
    result.encoding = encoding.value_or(result.encoding);
    result.lineEnd = lineEnd.value_or(result.lineEnd);
    return result;
}

std::string ListFileOptions::setFormat(std::string_view name) {
    // pdf is reset on every call, so a later --format txt undoes an earlier pdf. While pdf is set,
    // format keeps its previous value (Txt unless changed).
    pdf = name == "pdf";
    if (pdf) {
        return {};
    }
    if (const auto named = listFormatNamed(name)) {
        format = *named;
        return {};
    }
    return "unknown --format " + inQuotes(name) + " (use txt, csv, jsonl or pdf)";
}

std::string ListFileOptions::setEncoding(std::string_view name) {
    if (const auto named = listEncodingNamed(name)) {
        encoding = *named;
        return {};
    }
    return "unknown --encoding " + inQuotes(name) + " (use gbk or utf-8)";
}

std::string ListFileOptions::setLineEnd(std::string_view name) {
    if (const auto named = lineEndNamed(name)) {
        lineEnd = *named;
        return {};
    }
    return "unknown --eol " + inQuotes(name) + " (use crlf or lf)";
}

std::string ListFileOptions::check(const std::optional<std::filesystem::path>& outputPath) const {
    // The checks run in order and the first failure is returned. When pdf has both --encoding and
    // --eol, only --encoding is named.
    if (pdf && (encoding || lineEnd)) {
        return std::string(encoding ? "--encoding" : "--eol") + " has no meaning for --format pdf";
    }
    if (pdf && hashesPath) {
        return "--hashes cannot be combined with --format pdf";
    }
    // The optional is compared with Gbk, so this fails only when gbk was given explicitly; jsonl's
    // default encoding is never rejected here.
    if (format == ListFormat::Jsonl && encoding == ListEncoding::Gbk) {
        return "--format jsonl is always UTF-8 (JSON text is UTF-8 by definition); leave out --encoding gbk";
    }
    // --hashes and --key must both be given or both be absent; the message names whichever one is
    // present.
    if (hashesPath.has_value() != keyPath.has_value()) {
        return hashesPath ? "--hashes needs --key KEYFILE (make one with: cardgen-cli keygen KEYFILE)"
                          : "--key is only used with --hashes";
    }
    // Without a hash file, none of the path checks below apply.
    if (!hashesPath) {
        return {};
    }
    if (!outputPath) {
        return "--hashes needs -o FILE: the list and its hash file are written together, both or neither";
    }
    if (samePlace(*hashesPath, *outputPath)) {
        return "--hashes and -o name the same file";
    }
    // The key must be a different file from both outputs, or a write could overwrite it.
    if (samePlace(*keyPath, *outputPath) || samePlace(*keyPath, *hashesPath)) {
        return "--key names the file that would be written; the key file is only read";
    }
    return {};
}

} // namespace cardgen
