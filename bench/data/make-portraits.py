#!/usr/bin/python3
"""Cuts the encoder's quality corpus out of the photographs that Debian's python3-skimage ships.

Each photograph gives one picture per portrait size (240x240, 96x120, 60x60): a square box around
its subject for L and S, and a 4:5 box of the same height and centre for M, scaled with Lanczos.
Only the small crops are kept in the tree: bench/data/portraits/<name>_L.png, _M.png, _S.png.

  apt-get install python3-skimage python3-pil   # for this script only, not for the project
  bench/data/make-portraits.py
"""
import os
import sys

import skimage
from PIL import Image

# name: (file, left, top, side) of the square box in the photograph's own pixels
BOXES = {
    "astronaut": ("astronaut.png", 70, 0, 300),
    "camera": ("camera.png", 60, 20, 360),
    "chelsea": ("chelsea.png", 75, 0, 300),
    "coffee": ("coffee.png", 86, 0, 400),
    "motorcycle": ("motorcycle_left.png", 150, 60, 440),
    "rocket": ("rocket.jpg", 165, 100, 300),
    "ihc": ("ihc.png", 0, 0, 512),
    "colourwheel": ("color.png", 0, 0, 370),
}
SIZES = {"L": (240, 240), "M": (96, 120), "S": (60, 60)}


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "portraits")
    os.makedirs(out, exist_ok=True)
    for name, (file, left, top, side) in BOXES.items():
        photo = Image.open(os.path.join(skimage.data_dir, file)).convert("RGB")
        for size, (w, h) in SIZES.items():
            bw = side * w // h  # same height, the size's aspect
            bl = left + (side - bw) // 2
            crop = photo.crop((bl, top, bl + bw, top + side)).resize((w, h), Image.LANCZOS)
            crop.info.pop("icc_profile", None)  # pixels only: no colour profile to warn about
            crop.save(os.path.join(out, f"{name}_{size}.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
