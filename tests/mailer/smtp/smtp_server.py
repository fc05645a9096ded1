"""A loopback SMTP server for the mailer's tests.

Listens on 127.0.0.1 (a free port), prints the port on its first line of output, and keeps every
message it accepts as <out>/mail-N.eml, with the envelope as <out>/mail-N.json. Every AUTH attempt
that reaches the authenticator is appended to <out>/auth.log. Runs until it is terminated.
"""
import argparse
import asyncio
import json
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Keeper:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.out, "mail-%d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "tls": session.ssl is not None,
                       "login": session.auth_data.decode() if session.auth_data else None}, f)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--mode", choices=["plain", "starttls", "implicit"], default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", help="user:password accepted by AUTH")
    parser.add_argument("--auth-plaintext", action="store_true", help="offer AUTH without TLS")
    parser.add_argument("--size", type=int, default=33554432)
    args = parser.parse_args()

    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(args.out, "auth.log"), "a") as log:
            log.write(mechanism + "\n")
        if not isinstance(auth_data, LoginPassword) or not args.user:
            return AuthResult(success=False)
        user, _, password = args.user.partition(":")
        ok = auth_data.login == user.encode() and auth_data.password == password.encode()
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)

    keeper = Keeper(args.out)

    def factory():
        return SMTP(keeper, hostname="mail.quill.test", data_size_limit=args.size,
                    tls_context=context if args.mode == "starttls" else None,
                    authenticator=authenticator,
                    auth_require_tls=not (args.auth_plaintext or args.mode == "implicit"))

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        factory, "127.0.0.1", 0, ssl=context if args.mode == "implicit" else None))
    print(server.sockets[0].getsockname()[1], flush=True)
    loop.run_forever()


if __name__ == "__main__":
    sys.exit(main())
