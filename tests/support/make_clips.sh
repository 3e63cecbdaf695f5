#!/usr/bin/env bash
# Writes the video clips the clip tests play into DIR, once per build (the
# build runs it when this script changes). Frame N of the grey clips is a
# flat grey of luma 16 + 2N (16 + 8N for HAP, whose texture compression
# keeps fewer levels), so any pixel of a shown frame tells which frame it is.
#
#   make_clips.sh DIR
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"
rm -f ./*.mp4 ./*.mkv ./*.mov ./*.webm ./*.avi ./*.png stamp
ff() { ffmpeg -nostdin -v error -y "$@"; }
grey() {  # grey FRAMES STEP: the lavfi source of a grey clip
  echo "color=black:s=160x120:r=25,geq=lum='16+$2*N':cb=128:cr=128,trim=end_frame=$1"
}

# Long-GOP H.264 (one keyframe, B-frames), the same with a keyframe every 10
# frames, VP9, ProRes, MJPEG, HAP and a PNG sequence.
ff -f lavfi -i "$(grey 100 2)" -c:v libx264 -g 250 -qp 4 -pix_fmt yuv420p grey_h264.mp4
ff -f lavfi -i "$(grey 100 2)" -c:v libx264 -g 10 -keyint_min 10 -qp 4 -pix_fmt yuv420p grey_gop10.mkv
ff -f lavfi -i "$(grey 100 2)" -c:v libvpx-vp9 -lossless 1 -deadline realtime -cpu-used 8 grey_vp9.webm
ff -f lavfi -i "$(grey 100 2)" -c:v prores_ks -profile:v 0 grey_prores.mov
ff -f lavfi -i "$(grey 100 2)" -c:v mjpeg -q:v 1 -pix_fmt yuvj420p grey_mjpeg.avi
ff -f lavfi -i "$(grey 25 8)" -c:v hap grey_hap.mov
ff -f lavfi -i "$(grey 25 2)" -pix_fmt rgb24 grey_%04d.png

# Pictures for the scaler: 16:9 BT.601 untagged, 16:9 tagged BT.709, 4:3
# full-range MJPEG, non-square pixels (12:11), a tall one and an RGB PNG.
ts() { echo "testsrc2=s=$1:r=25,trim=end_frame=10"; }
ff -f lavfi -i "$(ts 320x180)" -c:v libx264 -qp 10 -pix_fmt yuv420p ts_wide.mp4
ff -f lavfi -i "$(ts 320x180)" -c:v libx264 -qp 10 -pix_fmt yuv420p -colorspace bt709 \
   -color_primaries bt709 -color_trc bt709 -color_range tv ts_709.mp4
ff -f lavfi -i "$(ts 200x150)" -c:v mjpeg -q:v 3 -pix_fmt yuvj420p ts_full.avi
ff -f lavfi -i "$(ts 352x288),setsar=12/11" -c:v libx264 -qp 10 -pix_fmt yuv420p ts_sar.mkv
ff -f lavfi -i "$(ts 180x320)" -c:v libx264 -qp 10 -pix_fmt yuv444p ts_tall.mp4
ff -f lavfi -i "$(ts 240x180)" -frames:v 1 -pix_fmt rgb24 ts_rgb_0000.png

# Damage: an H.264 file cut short (its index first, so what is left opens),
# and one with bytes overwritten in its middle. Their top rows are noise, so
# that the frames have weight and a cut or a blot lands inside the pictures;
# the centre is the grey of its frame number as above.
noisy="color=black:s=160x120:r=25,geq=lum='if(lt(Y\,30)\,random(1)*220+16\,16+2*N)':cb=128:cr=128,trim=end_frame=60"
ff -f lavfi -i "$noisy" -c:v libx264 -g 10 -keyint_min 10 -qp 18 -pix_fmt yuv420p \
   -movflags +faststart whole.mp4
size=$(stat -c %s whole.mp4)
head -c $((size * 6 / 10)) whole.mp4 > cut.mp4
ff -f lavfi -i "$noisy" -c:v libx264 -g 10 -keyint_min 10 -qp 18 -pix_fmt yuv420p damaged.mkv
size=$(stat -c %s damaged.mkv)
printf '\xff\x00\x13\x37%.0s' $(seq 64) | dd of=damaged.mkv bs=1 seek=$((size / 2)) conv=notrunc status=none
rm whole.mp4
touch stamp
