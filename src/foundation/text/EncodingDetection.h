#pragma once
// The encoding a text that is not UTF-8 was written in, judged from its bytes by the uchardet
// library's detector.
#include <string>
#include <string_view>

// The name the C library's converter (iconv) reads the text by; "" when the detector is unsure or
// names a Unicode form (those are the caller's to tell).
// A name is widened to the page that writers mean by it, as web browsers read them: ISO-8859-1
// as Windows-1252, ISO-8859-9 as Windows-1254, TIS-620 as Windows-874, Shift-JIS as Windows-932,
// EUC-KR as Windows-949, GB2312 and GBK as GB18030, KOI8-R as KOI8-U (the Ukrainian letters in
// place of line-drawing characters); ISO-8859-13 with bytes in 0x80-0x9F (control codes there,
// quotation marks in Windows-1257) as Windows-1257.
std::string detectedEncoding(std::string_view bytes);
