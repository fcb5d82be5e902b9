#!/bin/sh
# Writes a program's manual page from its own --help and --version, so that the
# page says what the installed program does. Usage:
#   help-to-man.sh PROGRAM SUMMARY DATE SEE-ALSO > page.1
# SUMMARY is the one line after the name; SEE-ALSO like "cardgen(1)".
#
# The help is read as this layout:
#   Usage: NAME ARGS               the synopsis, with any further lines that start
#          NAME ARGS               with the name (or "or: NAME")
#   Text at the left margin        paragraphs; a short line ending in ':' is a heading
#     -x, --long ARG  description  an option; its description goes on at the column
#                     more text    where it started, or on the next lines
#                       row  text  lines indented deeper: a table of values
#     word        description      an indented row outside an option (commands)
set -eu
program=$1
summary=$2
date=$3
see_also=$4

name=$(basename "$program")
help=$("$program" --help)
version=$("$program" --version | head -n 1)

printf '%s\n' "$help" | LC_ALL=C awk -v name="$name" -v summary="$summary" -v date="$date" \
    -v version="$version" -v see_also="$see_also" '
function esc(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}
function text(s) {
    s = esc(s)
    if (s ~ /^[.\047]/) s = "\\&" s
    print s
}
function indent_of(s) { match(s, /^ */); return RLENGTH }
# An option tag in bold with its argument in italics: "-o, --output FILE".
function tag_roff(tag,    n, parts, i, out, word, eq) {
    n = split(tag, parts, " ")
    out = ""
    for (i = 1; i <= n; i++) {
        word = parts[i]
        if (word ~ /^-/) {
            eq = index(word, "=")
            if (eq) out = out "\\fB" esc(substr(word, 1, eq - 1)) "\\fR=\\fI" esc(substr(word, eq + 1)) "\\fR"
            else if (word ~ /,$/) out = out "\\fB" esc(substr(word, 1, length(word) - 1)) "\\fR,"
            else out = out "\\fB" esc(word) "\\fR"
        } else {
            out = out "\\fI" esc(word) "\\fR"
        }
        if (i < n) out = out " "
    }
    return out
}
function synopsis(s,    rest) {
    sub(/^ *(or: *)?/, "", s)
    rest = substr(s, length(usage_name) + 1)
    print "\\fB" esc(usage_name) "\\fR" esc(rest)
}
function end_table() {
    if (in_table) print ".PD\n.RE"
    in_table = 0
}
# Splits an indented row at its first run of two or more spaces.
function row(s, depth) {
    sub(/^ +/, "", s)
    if (match(s, /  +/)) {
        row_column = depth + RSTART + RLENGTH - 1
        print ".TP " (RSTART + RLENGTH) "n"
        text(substr(s, 1, RSTART - 1))
        text(substr(s, RSTART + RLENGTH))
    } else {
        row_column = -1
        print ".TP"
        text(s)
    }
}
BEGIN {
    print ".TH " toupper(esc(name)) " 1 \"" date "\" \"" esc(version) "\" \"User Commands\""
    print ".SH NAME"
    print esc(name) " \\- " esc(summary)
    state = "start"
}
state == "start" && sub(/^Usage: +/, "") {
    usage_name = $1
    print ".SH SYNOPSIS"
    synopsis($0)
    state = "usage"
    next
}
state == "start" { print ".SH DESCRIPTION"; state = "text" }
state == "usage" {
    if (/^ / && ($1 == usage_name || ($1 == "or:" && $2 == usage_name))) { print ".br"; synopsis($0); next }
    print ".SH DESCRIPTION"
    state = "text"
}
/^$/ { end_table(); state = "text"; paragraph = 1; next }
/^[^ ]/ {
    end_table()
    if ($0 ~ /^[A-Z][A-Za-z ]*:$/ && length($0) <= 32) { print ".SS " esc(substr($0, 1, length($0) - 1)); paragraph = 0 }
    else {
        if (paragraph || state != "text") print ".PP"
        text($0)
        paragraph = 0
    }
    state = "text"
    next
}
/^ +-/ {
    end_table()
    depth = indent_of($0)
    rest = substr($0, depth + 1)
    tag = ""
    # Option names, each maybe with "=ARG", separated by ", ".
    while (match(rest, /^--?[A-Za-z0-9?][-A-Za-z0-9]*(=[^ ,]+)?,? ?/)) {
        tag = tag substr(rest, 1, RLENGTH)
        rest = substr(rest, RLENGTH + 1)
        if (tag !~ /, ?$/) break
    }
    # Then one argument: UPPER, [optional], <name> or a|b|c.
    if (match(rest, /^(\[[^]]*\]|<[^>]*>|[A-Z][A-Z0-9_]*|[a-z0-9-]+(\|[a-z0-9-]+)+)( +|$)/)) {
        tag = tag substr(rest, 1, RLENGTH)
        rest = substr(rest, RLENGTH + 1)
    }
    sub(/ +$/, "", tag)
    sub(/^ +/, "", rest)
    print ".TP"
    print tag_roff(tag)
    column = rest == "" ? -1 : length($0) - length(rest)
    if (rest != "") text(rest)
    state = "option"
    next
}
state == "option" {
    depth = indent_of($0)
    if (column < 0 && !in_table) column = depth
    if (depth == column) { end_table(); text(substr($0, depth + 1)); next }
    if (in_table && depth == row_column) { text(substr($0, depth + 1)); next }
    if (depth > column) {
        if (!in_table) print ".RS\n.PD 0"
        in_table = 1
        row($0, depth)
        next
    }
    end_table()
    state = "text"
}
{
    # Indented lines outside an option: rows, such as a list of commands.
    depth = indent_of($0)
    if (state == "row" && depth == row_column) { text(substr($0, depth + 1)); next }
    row($0, depth)
    state = "row"
}
END {
    end_table()
    if (see_also != "") {
        print ".SH SEE ALSO"
        n = split(see_also, pages, / *, */)
        for (i = 1; i <= n; i++) {
            split(pages[i], part, "(")
            print ".BR " esc(part[1]) " (" part[2] (i < n ? "," : "")
        }
    }
}'
