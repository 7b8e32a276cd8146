#!/bin/sh
# Remakes the image samples with ImageMagick's convert. The pattern: 32x16, red top-left,
# green top-right, blue bottom-left, white bottom-right, black at (0,0), yellow at (31,15).
# convert's TGA writer stores rows in memory order whatever origin it marks, so the bottom-up
# samples are flipped first and marked BottomLeft, which gives files that follow the format.
set -e
cd "$(dirname "$0")"
src=$(mktemp --suffix=.png)
convert -size 32x16 xc:'#ff0000' -fill '#00ff00' -draw 'rectangle 16,0 31,7' \
  -fill '#0000ff' -draw 'rectangle 0,8 15,15' -fill '#ffffff' -draw 'rectangle 16,8 31,15' \
  -fill '#000000' -draw 'point 0,0' -fill '#ffff00' -draw 'point 31,15' PNG24:"$src"
convert "$src" -flip -orient BottomLeft -compress None pattern.tga
convert "$src" -flip -orient BottomLeft -compress RLE pattern_rle.tga
convert "$src" -orient TopLeft -compress None pattern_topleft.tga
convert "$src" -alpha set -channel A -fx 'i==1&&j==0?0:1' +channel -flip -orient BottomLeft \
  pattern_alpha.tga
convert "$src" pattern.gif
convert "$src" -alpha set -channel A -fx 'i==1&&j==0?0:1' +channel pattern_alpha.gif
convert "$src" pattern.pcx
convert "$src" -type Palette pattern_8bit.pcx
# JPEG: the four quarters only, no marker pixels.
convert -size 32x16 xc:'#ff0000' -fill '#00ff00' -draw 'rectangle 16,0 31,7' \
  -fill '#0000ff' -draw 'rectangle 0,8 15,15' -fill '#ffffff' -draw 'rectangle 16,8 31,15' \
  -quality 95 pattern.jpg
convert pattern.jpg -colorspace Gray pattern_gray.jpg
convert pattern.jpg -interlace JPEG pattern_progressive.jpg
# TGA stored right to left (and top down): mirrored pixels, bit 4 of the descriptor set.
convert "$src" -flop -orient TopLeft -compress None pattern_righttoleft.tga
printf '\060' | dd of=pattern_righttoleft.tga bs=1 seek=17 conv=notrunc status=none
# PNG of every colour type. Grey ones hold each colour's luma; palette+tRNS and the alpha ones
# make pixel (1, 0) transparent.
alpha="-alpha set -channel A -fx i==1&&j==0?0:1 +channel"
convert "$src" PNG24:pattern.png
convert "$src" -depth 16 PNG48:pattern_16bit.png
convert "$src" $alpha PNG32:pattern_alpha.png
convert "$src" $alpha -depth 16 PNG64:pattern_alpha_16bit.png
convert "$src" -define png:bit-depth=4 PNG8:pattern_palette.png  # 4 bits a pixel
convert "$src" $alpha PNG8:pattern_palette_alpha.png
convert "$src" -interlace PNG PNG24:pattern_interlaced.png
convert "$src" -colorspace Gray -define png:color-type=0 -depth 8 pattern_gray.png
convert "$src" -colorspace Gray -define png:color-type=0 -depth 16 pattern_gray_16bit.png
convert "$src" -colorspace Gray $alpha -define png:color-type=4 -depth 8 pattern_gray_alpha.png
rm -f "$src"
