// The two token tables of N88-BASIC, the BASIC of N88-DISK BASIC programs (N-BASIC's, for
// Micro Disk Basic programs, are in nbasic_tokens.cpp). Data only: how each kind of byte
// is rendered is up to list_basic.
//
// token_table: one entry per byte of a program body. kNone bytes have no rendering,
// kSpecial bytes have a rule of their own in the lister (numbers, the line break, the
// function prefix 0xFF), kSelf bytes are copied as themselves, and a keyword entry gives
// the text written in place of the byte.
//
// function_table: the function named by the byte that follows 0xFF.
#include "render/render.h"

namespace {

constexpr Token kNone{TOKEN_NONE, 0, {}};
constexpr Token kSpecial{TOKEN_SPECIAL, 0, {}};
constexpr Token kSelf{TOKEN_SELF, 0, {}};

template <size_t N>
constexpr Token kw(const char (&s)[N]) {
  static_assert(N >= 2 && N <= 10, "a keyword has 1 to 9 characters");
  Token t{TOKEN_KEYWORD, static_cast<uint8_t>(N - 1), {}};
  for (size_t i = 0; i + 1 < N; ++i) t.text[i] = s[i];
  return t;
}

}  // namespace

const Token token_table[256] = {
    /* 0x00 */ kNone,
    /* 0x01 */ kNone,
    /* 0x02 */ kNone,
    /* 0x03 */ kNone,
    /* 0x04 */ kNone,
    /* 0x05 */ kNone,
    /* 0x06 */ kNone,
    /* 0x07 */ kNone,
    /* 0x08 */ kNone,
    /* 0x09 */ kNone,
    /* 0x0A */ kSpecial,  // line break
    /* 0x0B */ kSpecial,  // &O and 2 bytes, octal
    /* 0x0C */ kSpecial,  // &H and 2 bytes, hexadecimal
    /* 0x0D */ kSpecial,  // 2-byte line pointer (a program saved after RUN)
    /* 0x0E */ kSpecial,  // 2-byte line number
    /* 0x0F */ kSpecial,  // 1-byte integer
    /* 0x10 */ kNone,
    /* 0x11 */ kSpecial,  // the digit 0
    /* 0x12 */ kSpecial,  // the digit 1
    /* 0x13 */ kSpecial,  // the digit 2
    /* 0x14 */ kSpecial,  // the digit 3
    /* 0x15 */ kSpecial,  // the digit 4
    /* 0x16 */ kSpecial,  // the digit 5
    /* 0x17 */ kSpecial,  // the digit 6
    /* 0x18 */ kSpecial,  // the digit 7
    /* 0x19 */ kSpecial,  // the digit 8
    /* 0x1A */ kSpecial,  // the digit 9
    /* 0x1B */ kSpecial,  // no rule of its own
    /* 0x1C */ kSpecial,  // 2-byte integer
    /* 0x1D */ kSpecial,  // 4-byte single
    /* 0x1E */ kSpecial,  // no rule of its own
    /* 0x1F */ kSpecial,  // 8-byte double
    /* 0x20 */ kSelf,  // space
    /* 0x21 */ kSelf,  // '!'
    /* 0x22 */ kSelf,  // '"'
    /* 0x23 */ kSelf,  // '#'
    /* 0x24 */ kSelf,  // '$'
    /* 0x25 */ kSelf,  // '%'
    /* 0x26 */ kSelf,  // '&'
    /* 0x27 */ kSelf,  // '''
    /* 0x28 */ kSelf,  // '('
    /* 0x29 */ kSelf,  // ')'
    /* 0x2A */ kSelf,  // asterisk
    /* 0x2B */ kSelf,  // '+'
    /* 0x2C */ kSelf,  // ','
    /* 0x2D */ kSelf,  // '-'
    /* 0x2E */ kSelf,  // '.'
    /* 0x2F */ kSelf,  // '/'
    /* 0x30 */ kSelf,  // '0'
    /* 0x31 */ kSelf,  // '1'
    /* 0x32 */ kSelf,  // '2'
    /* 0x33 */ kSelf,  // '3'
    /* 0x34 */ kSelf,  // '4'
    /* 0x35 */ kSelf,  // '5'
    /* 0x36 */ kSelf,  // '6'
    /* 0x37 */ kSelf,  // '7'
    /* 0x38 */ kSelf,  // '8'
    /* 0x39 */ kSelf,  // '9'
    /* 0x3A */ kSelf,  // ':'
    /* 0x3B */ kSelf,  // ';'
    /* 0x3C */ kNone,
    /* 0x3D */ kNone,
    /* 0x3E */ kNone,
    /* 0x3F */ kNone,
    /* 0x40 */ kSelf,  // '@'
    /* 0x41 */ kSelf,  // 'A'
    /* 0x42 */ kSelf,  // 'B'
    /* 0x43 */ kSelf,  // 'C'
    /* 0x44 */ kSelf,  // 'D'
    /* 0x45 */ kSelf,  // 'E'
    /* 0x46 */ kSelf,  // 'F'
    /* 0x47 */ kSelf,  // 'G'
    /* 0x48 */ kSelf,  // 'H'
    /* 0x49 */ kSelf,  // 'I'
    /* 0x4A */ kSelf,  // 'J'
    /* 0x4B */ kSelf,  // 'K'
    /* 0x4C */ kSelf,  // 'L'
    /* 0x4D */ kSelf,  // 'M'
    /* 0x4E */ kSelf,  // 'N'
    /* 0x4F */ kSelf,  // 'O'
    /* 0x50 */ kSelf,  // 'P'
    /* 0x51 */ kSelf,  // 'Q'
    /* 0x52 */ kSelf,  // 'R'
    /* 0x53 */ kSelf,  // 'S'
    /* 0x54 */ kSelf,  // 'T'
    /* 0x55 */ kSelf,  // 'U'
    /* 0x56 */ kSelf,  // 'V'
    /* 0x57 */ kSelf,  // 'W'
    /* 0x58 */ kSelf,  // 'X'
    /* 0x59 */ kSelf,  // 'Y'
    /* 0x5A */ kSelf,  // 'Z'
    /* 0x5B */ kNone,
    /* 0x5C */ kNone,
    /* 0x5D */ kNone,
    /* 0x5E */ kNone,
    /* 0x5F */ kNone,
    /* 0x60 */ kNone,
    /* 0x61 */ kNone,
    /* 0x62 */ kNone,
    /* 0x63 */ kNone,
    /* 0x64 */ kNone,
    /* 0x65 */ kNone,
    /* 0x66 */ kNone,
    /* 0x67 */ kNone,
    /* 0x68 */ kNone,
    /* 0x69 */ kNone,
    /* 0x6A */ kNone,
    /* 0x6B */ kNone,
    /* 0x6C */ kNone,
    /* 0x6D */ kNone,
    /* 0x6E */ kNone,
    /* 0x6F */ kNone,
    /* 0x70 */ kNone,
    /* 0x71 */ kNone,
    /* 0x72 */ kNone,
    /* 0x73 */ kNone,
    /* 0x74 */ kNone,
    /* 0x75 */ kNone,
    /* 0x76 */ kNone,
    /* 0x77 */ kNone,
    /* 0x78 */ kNone,
    /* 0x79 */ kNone,
    /* 0x7A */ kNone,
    /* 0x7B */ kNone,
    /* 0x7C */ kNone,
    /* 0x7D */ kNone,
    /* 0x7E */ kNone,
    /* 0x7F */ kNone,
    /* 0x80 */ kNone,
    /* 0x81 */ kw("END"),
    /* 0x82 */ kw("FOR"),
    /* 0x83 */ kw("NEXT"),
    /* 0x84 */ kw("DATA"),
    /* 0x85 */ kw("INPUT"),
    /* 0x86 */ kw("DIM"),
    /* 0x87 */ kw("READ"),
    /* 0x88 */ kw("LET"),
    /* 0x89 */ kw("GOTO"),
    /* 0x8A */ kw("RUN"),
    /* 0x8B */ kw("IF"),
    /* 0x8C */ kw("RESTORE"),
    /* 0x8D */ kw("GOSUB"),
    /* 0x8E */ kw("RETURN"),
    /* 0x8F */ kw("REM"),
    /* 0x90 */ kw("STOP"),
    /* 0x91 */ kw("PRINT"),
    /* 0x92 */ kw("CLEAR"),
    /* 0x93 */ kNone,
    /* 0x94 */ kw("NEW"),
    /* 0x95 */ kw("ON"),
    /* 0x96 */ kw("WAIT"),
    /* 0x97 */ kw("DEF"),
    /* 0x98 */ kw("POKE"),
    /* 0x99 */ kw("CONT"),
    /* 0x9A */ kw("OUT"),
    /* 0x9B */ kw("LPRINT"),
    /* 0x9C */ kw("LLIST"),
    /* 0x9D */ kw("CONSOLE"),
    /* 0x9E */ kw("WIDTH"),
    /* 0x9F */ kNone,
    /* 0xA0 */ kw("TRON"),
    /* 0xA1 */ kw("TROFF"),
    /* 0xA2 */ kw("SWAP"),
    /* 0xA3 */ kw("ERASE"),
    /* 0xA4 */ kw("EDIT"),
    /* 0xA5 */ kw("ERROR"),
    /* 0xA6 */ kw("RESUME"),
    /* 0xA7 */ kw("DELETE"),
    /* 0xA8 */ kw("AUTO"),
    /* 0xA9 */ kw("RENUM"),
    /* 0xAA */ kw("DEFSTR"),
    /* 0xAB */ kw("DEFINT"),
    /* 0xAC */ kw("DEFSNG"),
    /* 0xAD */ kw("DEFDBL"),
    /* 0xAE */ kw("LINE"),
    /* 0xAF */ kw("WHILE"),
    /* 0xB0 */ kw("WEND"),
    /* 0xB1 */ kw("CALL"),
    /* 0xB2 */ kNone,
    /* 0xB3 */ kNone,
    /* 0xB4 */ kNone,
    /* 0xB5 */ kw("WRITE"),
    /* 0xB6 */ kw("COMMON"),
    /* 0xB7 */ kw("CHAIN"),
    /* 0xB8 */ kw("OPTION"),
    /* 0xB9 */ kw("RANDOMIZE"),
    /* 0xBA */ kw("DSKO$"),
    /* 0xBB */ kw("OPEN"),
    /* 0xBC */ kw("FIELD"),
    /* 0xBD */ kw("GET"),
    /* 0xBE */ kw("PUT"),
    /* 0xBF */ kw("SET"),
    /* 0xC0 */ kw("CLOSE"),
    /* 0xC1 */ kw("LOAD"),
    /* 0xC2 */ kw("MERGE"),
    /* 0xC3 */ kw("FILES"),
    /* 0xC4 */ kw("NAME"),
    /* 0xC5 */ kw("KILL"),
    /* 0xC6 */ kw("LSET"),
    /* 0xC7 */ kw("RSET"),
    /* 0xC8 */ kw("SAVE"),
    /* 0xC9 */ kw("LFILES"),
    /* 0xCA */ kw("MON"),
    /* 0xCB */ kw("COLOR"),
    /* 0xCC */ kw("CIRCLE"),
    /* 0xCD */ kw("COPY"),
    /* 0xCE */ kw("CLS"),
    /* 0xCF */ kw("PSET"),
    /* 0xD0 */ kw("PRESET"),
    /* 0xD1 */ kw("PAINT"),
    /* 0xD2 */ kw("TERM"),
    /* 0xD3 */ kw("SCREEN"),
    /* 0xD4 */ kw("BLOAD"),
    /* 0xD5 */ kw("BSAVE"),
    /* 0xD6 */ kw("LOCATE"),
    /* 0xD7 */ kw("BEEP"),
    /* 0xD8 */ kw("ROLL"),
    /* 0xD9 */ kw("HELP"),
    /* 0xDA */ kNone,
    /* 0xDB */ kw("KANJI"),
    /* 0xDC */ kw("TO"),
    /* 0xDD */ kw("THEN"),
    /* 0xDE */ kw("TAB("),
    /* 0xDF */ kw("STEP"),
    /* 0xE0 */ kw("USR"),
    /* 0xE1 */ kw("FN"),
    /* 0xE2 */ kw("SPC("),
    /* 0xE3 */ kw("NOT"),
    /* 0xE4 */ kw("ERL"),
    /* 0xE5 */ kw("ERR"),
    /* 0xE6 */ kw("STRING$"),
    /* 0xE7 */ kw("USING"),
    /* 0xE8 */ kw("INSTR"),
    /* 0xE9 */ kNone,
    /* 0xEA */ kw("VARPTR"),
    /* 0xEB */ kw("ATTR$"),
    /* 0xEC */ kw("DSKI$"),
    /* 0xED */ kw("SRQ"),
    /* 0xEE */ kw("OFF"),
    /* 0xEF */ kw("INKEY$"),
    /* 0xF0 */ kw(">"),
    /* 0xF1 */ kw("="),
    /* 0xF2 */ kw("<"),
    /* 0xF3 */ kw("+"),
    /* 0xF4 */ kw("-"),
    /* 0xF5 */ kw("*"),
    /* 0xF6 */ kw("/"),
    /* 0xF7 */ kw("^"),
    /* 0xF8 */ kw("AND"),
    /* 0xF9 */ kw("OR"),
    /* 0xFA */ kw("XOR"),
    /* 0xFB */ kw("EQV"),
    /* 0xFC */ kw("IMP"),
    /* 0xFD */ kw("MOD"),
    /* 0xFE */ kw("\\"),
    /* 0xFF */ kSpecial,  // function prefix
};

const Token function_table[256] = {
    /* 0x00 */ kNone,
    /* 0x01 */ kNone,
    /* 0x02 */ kNone,
    /* 0x03 */ kNone,
    /* 0x04 */ kNone,
    /* 0x05 */ kNone,
    /* 0x06 */ kNone,
    /* 0x07 */ kNone,
    /* 0x08 */ kNone,
    /* 0x09 */ kNone,
    /* 0x0A */ kNone,
    /* 0x0B */ kNone,
    /* 0x0C */ kNone,
    /* 0x0D */ kNone,
    /* 0x0E */ kNone,
    /* 0x0F */ kNone,
    /* 0x10 */ kNone,
    /* 0x11 */ kNone,
    /* 0x12 */ kNone,
    /* 0x13 */ kNone,
    /* 0x14 */ kNone,
    /* 0x15 */ kNone,
    /* 0x16 */ kNone,
    /* 0x17 */ kNone,
    /* 0x18 */ kNone,
    /* 0x19 */ kNone,
    /* 0x1A */ kNone,
    /* 0x1B */ kNone,
    /* 0x1C */ kNone,
    /* 0x1D */ kNone,
    /* 0x1E */ kNone,
    /* 0x1F */ kNone,
    /* 0x20 */ kNone,
    /* 0x21 */ kNone,
    /* 0x22 */ kNone,
    /* 0x23 */ kNone,
    /* 0x24 */ kNone,
    /* 0x25 */ kNone,
    /* 0x26 */ kNone,
    /* 0x27 */ kNone,
    /* 0x28 */ kNone,
    /* 0x29 */ kNone,
    /* 0x2A */ kNone,
    /* 0x2B */ kNone,
    /* 0x2C */ kNone,
    /* 0x2D */ kNone,
    /* 0x2E */ kNone,
    /* 0x2F */ kNone,
    /* 0x30 */ kNone,
    /* 0x31 */ kNone,
    /* 0x32 */ kNone,
    /* 0x33 */ kNone,
    /* 0x34 */ kNone,
    /* 0x35 */ kNone,
    /* 0x36 */ kNone,
    /* 0x37 */ kNone,
    /* 0x38 */ kNone,
    /* 0x39 */ kNone,
    /* 0x3A */ kNone,
    /* 0x3B */ kNone,
    /* 0x3C */ kNone,
    /* 0x3D */ kNone,
    /* 0x3E */ kNone,
    /* 0x3F */ kNone,
    /* 0x40 */ kNone,
    /* 0x41 */ kNone,
    /* 0x42 */ kNone,
    /* 0x43 */ kNone,
    /* 0x44 */ kNone,
    /* 0x45 */ kNone,
    /* 0x46 */ kNone,
    /* 0x47 */ kNone,
    /* 0x48 */ kNone,
    /* 0x49 */ kNone,
    /* 0x4A */ kNone,
    /* 0x4B */ kNone,
    /* 0x4C */ kNone,
    /* 0x4D */ kNone,
    /* 0x4E */ kNone,
    /* 0x4F */ kNone,
    /* 0x50 */ kNone,
    /* 0x51 */ kNone,
    /* 0x52 */ kNone,
    /* 0x53 */ kNone,
    /* 0x54 */ kNone,
    /* 0x55 */ kNone,
    /* 0x56 */ kNone,
    /* 0x57 */ kNone,
    /* 0x58 */ kNone,
    /* 0x59 */ kNone,
    /* 0x5A */ kNone,
    /* 0x5B */ kNone,
    /* 0x5C */ kNone,
    /* 0x5D */ kNone,
    /* 0x5E */ kNone,
    /* 0x5F */ kNone,
    /* 0x60 */ kNone,
    /* 0x61 */ kNone,
    /* 0x62 */ kNone,
    /* 0x63 */ kNone,
    /* 0x64 */ kNone,
    /* 0x65 */ kNone,
    /* 0x66 */ kNone,
    /* 0x67 */ kNone,
    /* 0x68 */ kNone,
    /* 0x69 */ kNone,
    /* 0x6A */ kNone,
    /* 0x6B */ kNone,
    /* 0x6C */ kNone,
    /* 0x6D */ kNone,
    /* 0x6E */ kNone,
    /* 0x6F */ kNone,
    /* 0x70 */ kNone,
    /* 0x71 */ kNone,
    /* 0x72 */ kNone,
    /* 0x73 */ kNone,
    /* 0x74 */ kNone,
    /* 0x75 */ kNone,
    /* 0x76 */ kNone,
    /* 0x77 */ kNone,
    /* 0x78 */ kNone,
    /* 0x79 */ kNone,
    /* 0x7A */ kNone,
    /* 0x7B */ kNone,
    /* 0x7C */ kNone,
    /* 0x7D */ kNone,
    /* 0x7E */ kNone,
    /* 0x7F */ kNone,
    /* 0x80 */ kNone,
    /* 0x81 */ kw("LEFT$"),
    /* 0x82 */ kw("RIGHT$"),
    /* 0x83 */ kw("MID$"),
    /* 0x84 */ kw("SGN"),
    /* 0x85 */ kw("INT"),
    /* 0x86 */ kw("ABS"),
    /* 0x87 */ kw("SQR"),
    /* 0x88 */ kw("RND"),
    /* 0x89 */ kw("SIN"),
    /* 0x8A */ kw("LOG"),
    /* 0x8B */ kw("EXP"),
    /* 0x8C */ kw("COS"),
    /* 0x8D */ kw("TAN"),
    /* 0x8E */ kw("ATN"),
    /* 0x8F */ kw("FRE"),
    /* 0x90 */ kw("INP"),
    /* 0x91 */ kw("POS"),
    /* 0x92 */ kw("LEN"),
    /* 0x93 */ kw("STR$"),
    /* 0x94 */ kw("VAL"),
    /* 0x95 */ kw("ASC"),
    /* 0x96 */ kw("CHR$"),
    /* 0x97 */ kw("PEEK"),
    /* 0x98 */ kw("SPACE$"),
    /* 0x99 */ kw("OCT$"),
    /* 0x9A */ kw("HEX$"),
    /* 0x9B */ kw("LPOS"),
    /* 0x9C */ kw("CINT"),
    /* 0x9D */ kw("CSNG"),
    /* 0x9E */ kw("CDBL"),
    /* 0x9F */ kw("FIX"),
    /* 0xA0 */ kw("CVI"),
    /* 0xA1 */ kw("CVS"),
    /* 0xA2 */ kw("CVD"),
    /* 0xA3 */ kw("EOF"),
    /* 0xA4 */ kw("LOC"),
    /* 0xA5 */ kw("LOF"),
    /* 0xA6 */ kw("FPOS"),
    /* 0xA7 */ kw("MKI$"),
    /* 0xA8 */ kw("MKS$"),
    /* 0xA9 */ kw("MKD$"),
    /* 0xAA */ kNone,
    /* 0xAB */ kNone,
    /* 0xAC */ kNone,
    /* 0xAD */ kNone,
    /* 0xAE */ kNone,
    /* 0xAF */ kNone,
    /* 0xB0 */ kNone,
    /* 0xB1 */ kNone,
    /* 0xB2 */ kNone,
    /* 0xB3 */ kNone,
    /* 0xB4 */ kNone,
    /* 0xB5 */ kNone,
    /* 0xB6 */ kNone,
    /* 0xB7 */ kNone,
    /* 0xB8 */ kNone,
    /* 0xB9 */ kNone,
    /* 0xBA */ kNone,
    /* 0xBB */ kNone,
    /* 0xBC */ kNone,
    /* 0xBD */ kNone,
    /* 0xBE */ kNone,
    /* 0xBF */ kNone,
    /* 0xC0 */ kNone,
    /* 0xC1 */ kNone,
    /* 0xC2 */ kNone,
    /* 0xC3 */ kNone,
    /* 0xC4 */ kNone,
    /* 0xC5 */ kNone,
    /* 0xC6 */ kNone,
    /* 0xC7 */ kNone,
    /* 0xC8 */ kNone,
    /* 0xC9 */ kNone,
    /* 0xCA */ kNone,
    /* 0xCB */ kNone,
    /* 0xCC */ kNone,
    /* 0xCD */ kNone,
    /* 0xCE */ kNone,
    /* 0xCF */ kNone,
    /* 0xD0 */ kw("DSKF"),
    /* 0xD1 */ kw("VIEW"),
    /* 0xD2 */ kw("WINDOW"),
    /* 0xD3 */ kw("POINT"),
    /* 0xD4 */ kw("CSRLIN"),
    /* 0xD5 */ kw("MAP"),
    /* 0xD6 */ kw("SEARCH"),
    /* 0xD7 */ kw("MOTOR"),
    /* 0xD8 */ kw("PEN"),
    /* 0xD9 */ kw("DATE$"),
    /* 0xDA */ kw("COM"),
    /* 0xDB */ kw("KEY"),
    /* 0xDC */ kw("TIME$"),
    /* 0xDD */ kw("WBYTE"),
    /* 0xDE */ kw("RBYTE"),
    /* 0xDF */ kw("POLL"),
    /* 0xE0 */ kw("ISET"),
    /* 0xE1 */ kw("IEEE"),
    /* 0xE2 */ kw("IRESET"),
    /* 0xE3 */ kw("STATUS"),
    /* 0xE4 */ kw("CMD"),
    /* 0xE5 */ kNone,
    /* 0xE6 */ kNone,
    /* 0xE7 */ kNone,
    /* 0xE8 */ kNone,
    /* 0xE9 */ kNone,
    /* 0xEA */ kNone,
    /* 0xEB */ kNone,
    /* 0xEC */ kNone,
    /* 0xED */ kNone,
    /* 0xEE */ kNone,
    /* 0xEF */ kNone,
    /* 0xF0 */ kNone,
    /* 0xF1 */ kNone,
    /* 0xF2 */ kNone,
    /* 0xF3 */ kNone,
    /* 0xF4 */ kNone,
    /* 0xF5 */ kNone,
    /* 0xF6 */ kNone,
    /* 0xF7 */ kNone,
    /* 0xF8 */ kNone,
    /* 0xF9 */ kNone,
    /* 0xFA */ kNone,
    /* 0xFB */ kNone,
    /* 0xFC */ kNone,
    /* 0xFD */ kNone,
    /* 0xFE */ kNone,
    /* 0xFF */ kNone,
};

const TokenSet& tokens_for(uint8_t os_type) {
  static const TokenSet kN88{token_table, function_table, kN88Else, kN88Apostrophe,
                             kN88While};
  static const TokenSet kNbasic{nbasic_token_table, nbasic_function_table, kNbasicElse,
                                kNbasicApostrophe, 0};
  return os_type == OS_MICRO ? kNbasic : kN88;
}
