"""Prints, for the mail's report.zip, what the end-to-end test compares.

Usage: workbook_totals.py MAIL.eml
Lines: "zip ok|bad", "report page True|False, JPEG charts N", then per workbook <ID>.xls
"content <ID> plays <N> duration <M>", the sums of its worksheets' Total rows.
"""
import email
import email.policy
import io
import re
import sys
import zipfile

with open(sys.argv[1], "rb") as f:
    message = email.message_from_bytes(f.read(), policy=email.policy.default)
data = None
for part in message.walk():
    if part.get_filename() == "report.zip":
        data = part.get_payload(decode=True)
archive = zipfile.ZipFile(io.BytesIO(data))
print("zip ok" if archive.testzip() is None else "zip bad")
names = archive.namelist()
print("report page %s, JPEG charts %d" % ("Report.html" in names,
                                         sum(n.endswith(".jpg") and archive.read(n)[:2] == b"\xff\xd8" for n in names)))
total_row = re.compile(r'<Data ss:Type="String">Total</Data></Cell>\s*'
                       r'<Cell ss:Index="3"[^>]*><Data ss:Type="Number">(\d+)</Data></Cell>\s*'
                       r'<Cell ss:Index="5"[^>]*><Data ss:Type="Number">(\d+)</Data>')
for name in sorted(archive.namelist()):
    if not name.endswith(".xls"):
        continue
    text = archive.read(name).decode("utf-16")
    plays = duration = 0
    for count, seconds in total_row.findall(text):
        plays += int(count)
        duration += int(seconds)
    print("content %s plays %d duration %d" % (name.rsplit("/", 1)[-1][:-4], plays, duration))
