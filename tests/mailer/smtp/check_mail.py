"""Parses one mail with Python's email package and prints what the tests compare, one fact a line.

Usage: check_mail.py MAIL.eml [NAME=PATH ...]. Each NAME=PATH pair names an attachment whose bytes must
equal the file's. Prints "defects: N", "subject: ...", "from: ...", "to: name|address" lines, "cc: ..."
lines, "parts: N", and "attachment NAME: same|differs|missing"; "message-id: yes|no".
"""
import email
import email.policy
import sys


def main():
    with open(sys.argv[1], "rb") as f:
        message = email.message_from_bytes(f.read(), policy=email.policy.default)
    defects = list(message.defects)
    for name in message.keys():
        defects += list(getattr(message[name], "defects", []))
    attachments = {}
    parts = 0
    for part in message.walk():
        defects += list(part.defects)
        if part.is_multipart():
            continue
        parts += 1
        if part.get_filename() is not None:
            attachments[part.get_filename()] = part.get_payload(decode=True)
    print("defects: %d %s" % (len(defects), [type(d).__name__ for d in defects]))
    print("subject: " + str(message["subject"]))
    print("from: " + str(message["from"]))
    for kind in ("to", "cc"):
        if message[kind] is not None:
            for address in message[kind].addresses:
                print("%s: %s|%s" % (kind, address.display_name, address.addr_spec))
    print("parts: %d" % parts)
    print("message-id: " + ("yes" if message["message-id"] else "no"))
    for pair in sys.argv[2:]:
        name, _, path = pair.partition("=")
        with open(path, "rb") as f:
            expected = f.read()
        got = attachments.get(name)
        print("attachment %s: %s" % (name, "missing" if got is None else "same" if got == expected else "differs"))


if __name__ == "__main__":
    main()
