#!/usr/bin/env python3
"""Assembles the web page template: the page's HTML with its style, the module's loader, the module
itself (gzip, then base64) and the JavaScript host inlined, and a Content-Security-Policy that lets
nothing but those exact scripts run and allows no network access at all."""

import argparse
import base64
import gzip
import hashlib


def main():
    parser = argparse.ArgumentParser()
    for name in ("template", "style", "host", "loader", "module", "output"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()

    def read(path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    with open(args.module, "rb") as f:
        module = f.read()
    # mtime 0: the same module gives the same page.
    packed = base64.b64encode(gzip.compress(module, compresslevel=9, mtime=0)).decode("ascii")
    loader = read(args.loader)
    # The host's comments and indentation are for its readers here, not for the page's size.
    host = "\n".join(line.strip() for line in read(args.host).splitlines()
                     if line.strip() and not line.strip().startswith("//"))
    host = host.replace("@@MOSVIK_CORE@@", packed)
    scripts = [loader, host]
    for script in scripts:
        if "</script" in script.lower():
            raise SystemExit("a script would end its element early")
    hashes = " ".join(
        "'sha256-%s'" % base64.b64encode(hashlib.sha256(s.encode("utf-8")).digest()).decode("ascii")
        for s in scripts)
    policy = ("default-src 'none'; script-src %s 'wasm-unsafe-eval'; style-src 'unsafe-inline'; "
              "img-src 'none'; connect-src 'none'; form-action 'none'; base-uri 'none'") % hashes
    page = read(args.template)
    for key, value in (("@@POLICY@@", policy), ("@@STYLE@@", read(args.style)),
                       ("@@LOADER@@", loader), ("@@HOST@@", host)):
        if page.count(key) != 1:
            raise SystemExit("the template must hold %s once" % key)
        page = page.replace(key, value)
    if page.count("@@MOSVIK_PUZZLE@@") != 1:
        raise SystemExit("the template must hold the puzzle's placeholder once")
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(page)


if __name__ == "__main__":
    main()
